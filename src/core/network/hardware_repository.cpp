#include "core/network/hardware_repository.h"

#include <QSysInfo>

namespace vireo {
namespace {

HttpHeaders ifMatch(const QString& etag) { return {{"If-Match", etag.toUtf8()}}; }
HttpHeaders claim(const QString& token) { return {{"X-Claim-Token", token.toUtf8()}}; }

qint64 generationOf(const Json& answer) { return json::requireInt(json::requireObject(answer, "meta"), "generation"); }

Json platform(bool withOsVersion) {
    Json p = Json::object();
    p["os"] = kAgentOs.toStdString();
    if (withOsVersion) p["os_version"] = operatingSystemVersion().toStdString();
    p["arch"] = kAgentArch.toStdString();
    return p;
}

}  // namespace

QString operatingSystemVersion() {
    return QSysInfo::prettyProductName() + QStringLiteral(" (") + QSysInfo::kernelVersion() + QLatin1Char(')');
}

HardwareRepository::HardwareRepository(std::shared_ptr<ApiClient> client) : m_client(std::move(client)) {}

QCoro::Task<AgentCredential> HardwareRepository::pair(QString agentName, QString pairingCode) {
    const auto client = m_client;
    Json body = Json::object();
    body["code"] = pairingCode.toStdString();
    body["name"] = agentName.toStdString();
    body["agent_version"] = kAgentVersion.toStdString();
    body["platform"] = platform(true);
    const Json answer = co_await client->post(QStringLiteral("/hardware/pair"), body);
    AgentCredential credential = AgentCredential::fromJson(json::requireObject(answer, "data"));
    client->setAgentToken(credential.token);
    co_return credential;
}

QCoro::Task<void> HardwareRepository::unpair() {
    const auto client = m_client;
    co_await client->post(QStringLiteral("/hardware/unpair"));
    client->setAgentToken(std::nullopt);
}

QCoro::Task<PollResult> HardwareRepository::poll(std::optional<qint64> generation, QList<qint64> printerIds) {
    const auto client = m_client;
    Json ids = Json::array();
    for (qint64 id : printerIds) ids.push_back(id);
    Json body = Json::object();
    body["agent_version"] = kAgentVersion.toStdString();
    body["platform"] = platform(false);
    body["printer_ids"] = ids;
    body["generation"] = generation ? Json(*generation) : Json(nullptr);
    const Json answer = co_await client->post(QStringLiteral("/hardware/poll"), body);
    const Json& data = json::requireObject(answer, "data");
    PollResult result;
    if (const auto it = data.find("job"); it != data.end() && !it->is_null()) {
        json::expectObject(*it, "job");
        result.job = HardwareJob::fromJson(*it);
    }
    result.generation = json::requireInt(data, "generation");
    result.agentVersionOk = json::optionalBool(data, "agent_version_ok").value_or(true);
    co_return result;
}

QCoro::Task<void> HardwareRepository::startJob(QString jobId, QString claimToken) {
    const auto client = m_client;
    co_await client->post(QStringLiteral("/hardware/jobs/") + jobId + QStringLiteral("/start"), std::nullopt,
                          claim(claimToken));
}

QCoro::Task<void> HardwareRepository::reportJobResult(QString jobId, QString claimToken,
                                                      std::optional<QString> errorCode,
                                                      std::optional<QString> errorMessage, QString eventId,
                                                      JobResultStatus status) {
    const auto client = m_client;
    Json body = Json::object();
    body["status"] = jobResultStatusName(status).toStdString();
    body["event_id"] = eventId.toStdString();
    body["error_code"] = json::fromOptional(errorCode);
    body["error_message"] = json::fromOptional(errorMessage);
    co_await client->post(QStringLiteral("/hardware/jobs/") + jobId + QStringLiteral("/result"), body,
                          claim(claimToken));
}

QCoro::Task<HardwareConfig> HardwareRepository::getConfig() {
    const auto client = m_client;
    const Json answer = co_await client->get(QStringLiteral("/hardware/config"));
    co_return HardwareConfig::fromJson(answer);
}

QCoro::Task<PrinterWrite> HardwareRepository::createPrinter(PrinterDraft draft, QString etag) {
    const auto client = m_client;
    const Json answer = co_await client->post(QStringLiteral("/hardware/printers"), draft.toJson(), ifMatch(etag));
    co_return PrinterWrite{Printer::fromJson(json::requireObject(answer, "data")), generationOf(answer)};
}

QCoro::Task<PrinterWrite> HardwareRepository::updatePrinter(qint64 printerId, PrinterDraft draft, QString etag) {
    const auto client = m_client;
    const Json answer = co_await client->put(QStringLiteral("/hardware/printers/") + QString::number(printerId),
                                             draft.toJson(), ifMatch(etag));
    co_return PrinterWrite{Printer::fromJson(json::requireObject(answer, "data")), generationOf(answer)};
}

QCoro::Task<qint64> HardwareRepository::deletePrinter(qint64 printerId, QString etag) {
    const auto client = m_client;
    const Json answer =
        co_await client->del(QStringLiteral("/hardware/printers/") + QString::number(printerId), ifMatch(etag));
    co_return generationOf(answer);
}

QCoro::Task<QString> HardwareRepository::createPrinterTest(qint64 printerId) {
    const auto client = m_client;
    Json body = Json::object();
    body["action"] = "print.raw";
    body["copies"] = 1;
    const Json answer = co_await client->post(
        QStringLiteral("/hardware/printers/") + QString::number(printerId) + QStringLiteral("/test"), body);
    co_return json::requireString(json::requireObject(answer, "data"), "job_id");
}

QCoro::Task<qint64> HardwareRepository::updateSettings(PrintSettingsDraft settings, QString etag) {
    const auto client = m_client;
    const Json body = settings.toJson();
    const Json answer = co_await client->put(QStringLiteral("/hardware/settings"), body, ifMatch(etag));
    co_return generationOf(answer);
}

QCoro::Task<TemplateWrite> HardwareRepository::createTemplate(TemplateDraft draft, QString etag) {
    const auto client = m_client;
    const Json answer = co_await client->post(QStringLiteral("/hardware/templates"), draft.toJson(), ifMatch(etag));
    co_return TemplateWrite{PrintTemplate::fromJson(json::requireObject(answer, "data")), generationOf(answer), false};
}

QCoro::Task<TemplateWrite> HardwareRepository::updateTemplate(qint64 templateId, TemplateDraft draft, QString etag) {
    const auto client = m_client;
    const Json answer = co_await client->put(QStringLiteral("/hardware/templates/") + QString::number(templateId),
                                             draft.toJson(), ifMatch(etag));
    const Json& meta = json::requireObject(answer, "meta");
    co_return TemplateWrite{PrintTemplate::fromJson(json::requireObject(answer, "data")),
                            json::requireInt(meta, "generation"),
                            json::optionalBool(meta, "duplicated_from_system").value_or(false)};
}

QCoro::Task<TemplatePreview> HardwareRepository::previewTemplate(qint64 templateId, std::optional<qint64> printerId,
                                                                 TemplateDraft snapshot) {
    const auto client = m_client;
    Json body = Json::object();
    if (printerId) body["printer_id"] = *printerId;
    body["snapshot"] = snapshot.toJson();
    const Json answer = co_await client->post(
        QStringLiteral("/hardware/templates/") + QString::number(templateId) + QStringLiteral("/preview"), body);
    const Json& data = json::requireObject(answer, "data");
    co_return TemplatePreview{json::requireString(data, "html"), json::requireString(data, "text"),
                              json::requireString(data, "bytes_b64"), json::optionalInt(data, "width_chars"),
                              json::optionalString(data, "logo_png_b64")};
}

}  // namespace vireo
