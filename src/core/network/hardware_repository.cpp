/*
 * Builds the path, body and headers of each hardware API call, awaits the shared ApiClient, and
 * has the answer decoded into a typed result. Pairing and unpairing also change the token held by
 * that client, which affects the calls that follow. Configuration writes carry an etag, while
 * starting a job and reporting its result carry that job's claim token. Exceptions pass straight
 * through, so code after a co_await runs only when the call succeeded.
 */
#include "core/network/hardware_repository.h"

#include <QSysInfo>

#include "core/network/hardware_answers.h"

namespace vireo {
namespace {

// Makes a write conditional on the configuration the caller last saw. A 412 answer to it is what
// ApiException::isGenerationConflict() recognises.
HttpHeaders ifMatch(const QString& etag) { return {{"If-Match", etag.toUtf8()}}; }
HttpHeaders claim(const QString& token) { return {{"X-Claim-Token", token.toUtf8()}}; }

// The version text is included on pairing only; poll passes false and sends just the fixed os and
// arch.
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
    // The local copy keeps the client alive across the suspension, even if this repository is
    // destroyed meanwhile. After the co_await only locals are used, never a member; the other
    // operations follow the same pattern and must keep to it.
    const auto client = m_client;
    Json body = Json::object();
    body["code"] = pairingCode.toStdString();
    body["name"] = agentName.toStdString();
    body["agent_version"] = kAgentVersion.toStdString();
    body["platform"] = platform(true);
    const Json answer = co_await client->post(QStringLiteral("/hardware/pair"), body);
    AgentCredential credential = answers::pairing(answer);
    // Runs after the answer has been decoded, so a failed call or a malformed credential leaves
    // the previous token in place. The token goes to the client that made the call.
    client->setAgentToken(credential.token);
    co_return credential;
}

QCoro::Task<void> HardwareRepository::unpair() {
    const auto client = m_client;
    co_await client->post(QStringLiteral("/hardware/unpair"));
    // Must stay after the await: the request needs the token to be still set, and if the call
    // throws, the client keeps it and unpairing can be tried again.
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
    // An unknown generation is sent as an explicit null, so the key is present in each poll; 0
    // would be a real number instead.
    body["generation"] = generation ? Json(*generation) : Json(nullptr);
    const Json answer = co_await client->post(QStringLiteral("/hardware/poll"), body);
    co_return answers::poll(answer);
}

QCoro::Task<void> HardwareRepository::startJob(QString jobId, QString claimToken) {
    // The body is passed as nullopt to reach the headers argument: this request consists of the
    // path and the claim token alone.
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
    // The outcome travels under the event id supplied by the caller; no id is generated here, so a
    // caller that repeats a report decides whether it counts as the same event.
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
    // The whole answer is handed over, not its "data" object as in the other reads, so
    // HardwareConfig::fromJson does its own unwrapping.
    co_return HardwareConfig::fromJson(answer);
}

QCoro::Task<PrinterWrite> HardwareRepository::createPrinter(PrinterDraft draft, QString etag) {
    const auto client = m_client;
    const Json answer = co_await client->post(QStringLiteral("/hardware/printers"), draft.toJson(), ifMatch(etag));
    co_return answers::printerWrite(answer);
}

QCoro::Task<PrinterWrite> HardwareRepository::updatePrinter(qint64 printerId, PrinterDraft draft, QString etag) {
    const auto client = m_client;
    // The id belongs to the path and the etag to the header; the draft alone forms the body. For
    // printer 7 the path is /hardware/printers/7.
    const Json answer = co_await client->put(QStringLiteral("/hardware/printers/") + QString::number(printerId),
                                             draft.toJson(), ifMatch(etag));
    co_return answers::printerWrite(answer);
}

QCoro::Task<qint64> HardwareRepository::deletePrinter(qint64 printerId, QString etag) {
    const auto client = m_client;
    const Json answer =
        co_await client->del(QStringLiteral("/hardware/printers/") + QString::number(printerId), ifMatch(etag));
    // A deletion has no printer to return, so the caller gets just the new generation to carry
    // forward.
    co_return answers::generation(answer);
}

QCoro::Task<QString> HardwareRepository::createPrinterTest(qint64 printerId) {
    const auto client = m_client;
    Json body = Json::object();
    // The test is queued as a job with one copy. What comes back is the job's id, not the outcome
    // of printing.
    body["action"] = "print.raw";
    body["copies"] = 1;
    const Json answer = co_await client->post(
        QStringLiteral("/hardware/printers/") + QString::number(printerId) + QStringLiteral("/test"), body);
    co_return answers::printerTestJobId(answer);
}

QCoro::Task<qint64> HardwareRepository::updateSettings(PrintSettingsDraft settings, QString etag) {
    const auto client = m_client;
    const Json body = settings.toJson();
    const Json answer = co_await client->put(QStringLiteral("/hardware/settings"), body, ifMatch(etag));
    co_return answers::generation(answer);
}

QCoro::Task<TemplateWrite> HardwareRepository::createTemplate(TemplateDraft draft, QString etag) {
    const auto client = m_client;
    const Json answer = co_await client->post(QStringLiteral("/hardware/templates"), draft.toJson(), ifMatch(etag));
    co_return answers::templateCreated(answer);
}

QCoro::Task<TemplateWrite> HardwareRepository::updateTemplate(qint64 templateId, TemplateDraft draft, QString etag) {
    const auto client = m_client;
    const Json answer = co_await client->put(QStringLiteral("/hardware/templates/") + QString::number(templateId),
                                             draft.toJson(), ifMatch(etag));
    // Decoded differently from a creation: the server may answer with a duplicate of a system
    // template, so callers should use the returned template and check duplicatedFromSystem rather
    // than assume templateId still applies.
    co_return answers::templateUpdated(answer);
}

QCoro::Task<TemplatePreview> HardwareRepository::previewTemplate(qint64 templateId, std::optional<qint64> printerId,
                                                                 TemplateDraft snapshot) {
    const auto client = m_client;
    Json body = Json::object();
    // Without a printer the key is left out altogether, unlike the null that poll sends for its
    // generation.
    if (printerId) body["printer_id"] = *printerId;
    body["snapshot"] = snapshot.toJson();
    // The draft travels as a snapshot and no If-Match is sent, so a preview is not tied to a
    // configuration generation.
    const Json answer = co_await client->post(
        QStringLiteral("/hardware/templates/") + QString::number(templateId) + QStringLiteral("/preview"), body);
    co_return answers::templatePreview(answer);
}

}  // namespace vireo
