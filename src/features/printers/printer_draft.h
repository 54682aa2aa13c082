#pragma once

#include <QString>
#include <optional>

#include "core/models/drafts.h"
#include "core/models/printer.h"
#include "core/utils/json.h"

// The form's own namespace: core already names its request record
// vireo::PrinterDraft, which this value produces with toRequest().
namespace vireo::printers {

// The values copyWith replaces; a field left empty keeps the draft's value.
// Used with designated initialisers: draft.copyWith({.port = 9200}) (each
// field has an initialiser, so naming only some of them is no mistake).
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

// The immutable values of the printer form. The default value is a new
// printer; every change makes a copy.
class PrinterDraft final {
public:
    PrinterDraft() = default;
    static PrinterDraft fromPrinter(const Printer& printer);

    const QString& name() const { return m_fields.name; }
    PrinterFunction function() const { return m_fields.function; }
    const QString& host() const { return m_fields.host; }
    qint64 port() const { return m_fields.port; }
    qint64 widthMm() const { return m_fields.widthMm; }
    qint64 columns() const { return m_fields.columns; }
    qint64 leftMarginDots() const { return m_fields.leftMarginDots; }
    qint64 rightMarginDots() const { return m_fields.rightMarginDots; }
    bool drawerEnabled() const { return m_fields.drawerEnabled; }
    bool cutEnabled() const { return m_fields.cutEnabled; }
    PrinterProfile profile() const { return m_fields.profile; }
    qint64 defaultCopies() const { return m_fields.defaultCopies; }
    qint64 footerBlankLines() const { return m_fields.footerBlankLines; }
    // The form has no control for the pause: every copy carries it over.
    bool paused() const { return m_fields.paused; }

    PrinterDraft copyWith(const PrinterDraftChanges& changes) const;

    // What the repository sends for a create or an update. The name and the
    // host go without surrounding white space: the form accepts them padded,
    // and a padded host would never connect.
    vireo::PrinterDraft toRequest() const;
    // The request body: fifteen keys, always all present, in a fixed order.
    Json toJson() const;

    bool operator==(const PrinterDraft&) const = default;

private:
    vireo::PrinterDraft m_fields;
};

}  // namespace vireo::printers
