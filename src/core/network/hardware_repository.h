#pragma once

#include <QCoroTask>
#include <QList>

#include <memory>
#include <optional>

#include "core/models/agent_credential.h"
#include "core/models/drafts.h"
#include "core/models/hardware_config.h"
#include "core/models/hardware_job.h"
#include "core/network/api_client.h"

namespace vireo {

// What the agent says of itself to the server; fixed, not the package version.
inline const QString kAgentVersion = QStringLiteral("1.0.0");
inline const QString kAgentOs = QStringLiteral("windows");
inline const QString kAgentArch = QStringLiteral("x64");
QString operatingSystemVersion();

struct PollResult {
    std::optional<HardwareJob> job;
    qint64 generation = 0;
    bool agentVersionOk = true;
};

struct PrinterWrite {
    Printer printer;
    qint64 generation = 0;
};

struct TemplateWrite {
    PrintTemplate printTemplate;
    qint64 generation = 0;
    bool duplicatedFromSystem = false;
};

struct TemplatePreview {
    QString html;
    QString text;
    QString bytesB64;
    std::optional<qint64> widthChars;
    std::optional<QString> logoPngB64;
};

// One typed operation per endpoint of the hardware API. Holds nothing but its
// client; answers that lack a required key fail with SchemaError, transport
// and server failures with ApiException (never caught here).
class HardwareRepository final {
public:
    explicit HardwareRepository(std::shared_ptr<ApiClient> client);

    const std::shared_ptr<ApiClient>& client() const { return m_client; }

    // Exchanges a one-time code for the credential; the client then carries its token.
    QCoro::Task<AgentCredential> pair(QString agentName, QString pairingCode);
    // Revokes the token on the server; only on success the client forgets it.
    QCoro::Task<void> unpair();

    QCoro::Task<PollResult> poll(std::optional<qint64> generation, QList<qint64> printerIds);
    QCoro::Task<void> startJob(QString jobId, QString claimToken);
    QCoro::Task<void> reportJobResult(QString jobId, QString claimToken, std::optional<QString> errorCode,
                                      std::optional<QString> errorMessage, QString eventId, JobResultStatus status);

    QCoro::Task<HardwareConfig> getConfig();
    QCoro::Task<PrinterWrite> createPrinter(PrinterDraft draft, QString etag);
    QCoro::Task<PrinterWrite> updatePrinter(qint64 printerId, PrinterDraft draft, QString etag);
    QCoro::Task<qint64> deletePrinter(qint64 printerId, QString etag);
    QCoro::Task<QString> createPrinterTest(qint64 printerId);
    QCoro::Task<qint64> updateSettings(PrintSettingsDraft settings, QString etag);
    QCoro::Task<TemplateWrite> createTemplate(TemplateDraft draft, QString etag);
    QCoro::Task<TemplateWrite> updateTemplate(qint64 templateId, TemplateDraft draft, QString etag);
    QCoro::Task<TemplatePreview> previewTemplate(qint64 templateId, std::optional<qint64> printerId,
                                                 TemplateDraft snapshot);

private:
    std::shared_ptr<ApiClient> m_client;
};

}  // namespace vireo
