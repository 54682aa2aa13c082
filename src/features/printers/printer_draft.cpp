/*
 * Wraps the core request record so that the form's values change only by copying. fromPrinter
 * fills the record, copyWith derives a changed copy, and toRequest gives out the cleaned record
 * that toJson also writes.
 */
#include "features/printers/printer_draft.h"

namespace vireo::printers {

PrinterDraft PrinterDraft::fromPrinter(const Printer& printer) {
    PrinterDraft draft;
    draft.m_fields = vireo::PrinterDraft::fromPrinter(printer);
    return draft;
}

PrinterDraft PrinterDraft::copyWith(const PrinterDraftChanges& changes) const {
    PrinterDraft copy = *this;
    vireo::PrinterDraft& f = copy.m_fields;
    // An empty optional keeps the old value, but an optional holding an empty string replaces it,
    // so a name can be cleared. With {.port = 9200} only the port differs. A new field needs a
    // line here as well as in PrinterDraftChanges.
    f.name = changes.name.value_or(f.name);
    f.function = changes.function.value_or(f.function);
    f.host = changes.host.value_or(f.host);
    f.port = changes.port.value_or(f.port);
    f.widthMm = changes.widthMm.value_or(f.widthMm);
    f.columns = changes.columns.value_or(f.columns);
    f.leftMarginDots = changes.leftMarginDots.value_or(f.leftMarginDots);
    f.rightMarginDots = changes.rightMarginDots.value_or(f.rightMarginDots);
    f.drawerEnabled = changes.drawerEnabled.value_or(f.drawerEnabled);
    f.cutEnabled = changes.cutEnabled.value_or(f.cutEnabled);
    f.profile = changes.profile.value_or(f.profile);
    f.defaultCopies = changes.defaultCopies.value_or(f.defaultCopies);
    f.footerBlankLines = changes.footerBlankLines.value_or(f.footerBlankLines);
    return copy;
}

vireo::PrinterDraft PrinterDraft::toRequest() const {
    vireo::PrinterDraft request = m_fields;
    // Only the returned record is trimmed; the draft keeps the text as typed.
    request.name = request.name.trimmed();
    request.host = request.host.trimmed();
    return request;
}

Json PrinterDraft::toJson() const {
    // One writer of the body: the repository's record.
    return toRequest().toJson();
}

}  // namespace vireo::printers
