#pragma once

#include <QMap>
#include <QString>

#include <optional>

#include "core/models/print_settings.h"
#include "core/models/print_template.h"
#include "core/models/printer.h"
#include "core/utils/json.h"

namespace vireo {

// The values of the printer form, a new printer's by default; its JSON is the
// body of a printer create or update. A plain value: edited by assigning its
// fields.
struct PrinterDraft {
    QString name;
    PrinterFunction function = PrinterFunction::caja;
    QString host;
    qint64 port = 9100;
    qint64 widthMm = 80;
    qint64 columns = 42;
    qint64 leftMarginDots = 0;
    qint64 rightMarginDots = 0;
    bool drawerEnabled = true;
    bool cutEnabled = true;
    PrinterProfile profile = PrinterProfile::termica;
    qint64 defaultCopies = 1;
    qint64 footerBlankLines = 4;
    bool paused = false;  // no control in the form: carried over as it came

    static PrinterDraft fromPrinter(const Printer& printer);
    // Fifteen keys, always all present, in a fixed order. The name and the
    // host go without surrounding white space: the form accepts them padded,
    // and a padded host would never connect.
    Json toJson() const;

    bool operator==(const PrinterDraft&) const = default;
};

// The editable values of a ticket template; its JSON is the body of a
// template create or update and the snapshot of a preview.
struct TemplateDraft {
    QString name;
    TemplateDocumentType documentType = TemplateDocumentType::ticket;
    TemplateMedia media = TemplateMedia::thermal80;
    std::optional<QString> header1;
    std::optional<QString> header2;
    std::optional<QString> footer1;
    std::optional<QString> footer2;
    qint64 ticketCopies = 1;
    qint64 receiptCopies = 1;

    // The example a new centre starts from (always in Spanish).
    static TemplateDraft builtInExample();
    static TemplateDraft fromTemplate(const PrintTemplate& printTemplate);
    Json toJson() const;

    bool operator==(const TemplateDraft&) const = default;
};

// The editable copy of the centre's print policies.
struct PrintSettingsDraft {
    std::optional<qint64> defaultPrinterId;
    QString defaultChannel = QStringLiteral("papel");
    bool drawerOnCash = true;
    bool drawerOnCard = false;
    PartialReceiptPolicy partialReceipt = PartialReceiptPolicy::ask;
    QString locale = QStringLiteral("es");
    QMap<qint64, qint64> registerOverrides;

    static PrintSettingsDraft fromSettings(const PrintSettings& settings);
    // Sets the register's printer, or removes its entry for none.
    void setRegisterOverride(qint64 registerId, std::optional<qint64> printerId);
    // The body of a settings update: every key always present, the default
    // printer as null when there is none, the overrides keyed by the
    // register's id as text.
    Json toJson() const;

    bool operator==(const PrintSettingsDraft&) const = default;
};

}  // namespace vireo
