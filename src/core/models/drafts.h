#pragma once

#include <QMap>
#include <QString>

#include <functional>
#include <optional>

#include "core/models/print_settings.h"
#include "core/models/print_template.h"
#include "core/models/printer.h"
#include "core/utils/json.h"

namespace vireo {

// The values PrinterDraft::copyWith replaces; a field left empty keeps the
// draft's value. Used with designated initialisers: draft.copyWith({.port = 9200}).
struct PrinterDraftChanges {
    std::optional<QString> name{};
    std::optional<PrinterFunction> function{};
    std::optional<QString> host{};
    std::optional<qint64> port{};
    std::optional<qint64> widthMm{};
    std::optional<qint64> columns{};
    std::optional<qint64> leftMarginDots{};
    std::optional<qint64> rightMarginDots{};
    std::optional<bool> drawerEnabled{};
    std::optional<bool> cutEnabled{};
    std::optional<PrinterProfile> profile{};
    std::optional<qint64> defaultCopies{};
    std::optional<qint64> footerBlankLines{};
};

// The values of the printer form, a new printer's by default; its JSON is the
// body of a printer create or update. The form treats it as a value: every
// change is a copy.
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
    // The pause is always carried over: the form has no control for it.
    PrinterDraft copyWith(const PrinterDraftChanges& changes) const;
    // Fifteen keys, always all present, in a fixed order. The name and the
    // host go without surrounding white space: the form accepts them padded,
    // and a padded host would never connect.
    Json toJson() const;

    bool operator==(const PrinterDraft&) const = default;
};

// The values TemplateDraft::copyWith replaces; a field left empty keeps the
// draft's value, so a header or footer can be given a text but never made
// absent again.
struct TemplateDraftChanges {
    std::optional<QString> name{};
    std::optional<TemplateDocumentType> documentType{};
    std::optional<TemplateMedia> media{};
    std::optional<QString> header1{};
    std::optional<QString> header2{};
    std::optional<QString> footer1{};
    std::optional<QString> footer2{};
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
    // The copies always come along: the form has no control for them.
    TemplateDraft copyWith(const TemplateDraftChanges& changes) const;
    Json toJson() const;

    bool operator==(const TemplateDraft&) const = default;
};

// The values PrintSettingsDraft::copyWith replaces; a field left empty keeps
// the draft's value. The default printer comes from a function, so that
// clearing it (a function giving none) differs from leaving it alone (no
// function).
struct PrintSettingsDraftChanges {
    std::function<std::optional<qint64>()> defaultPrinterId{};
    std::optional<QString> defaultChannel{};
    std::optional<bool> drawerOnCash{};
    std::optional<bool> drawerOnCard{};
    std::optional<PartialReceiptPolicy> partialReceipt{};
    std::optional<QString> locale{};
    std::optional<QMap<qint64, qint64>> registerOverrides{};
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
    PrintSettingsDraft copyWith(const PrintSettingsDraftChanges& changes) const;
    // A copy with the register's printer set, or its entry removed for none.
    PrintSettingsDraft withRegisterOverride(qint64 registerId, std::optional<qint64> printerId) const;
    // Sets the register's printer, or removes its entry for none.
    void setRegisterOverride(qint64 registerId, std::optional<qint64> printerId);
    // The body of a settings update: every key always present, the default
    // printer as null when there is none, the overrides keyed by the
    // register's id as text.
    Json toJson() const;

    bool operator==(const PrintSettingsDraft&) const = default;
};

}  // namespace vireo
