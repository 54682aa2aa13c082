#include <windows.h>

#include <winspool.h>

#include <cstddef>
#include <limits>

#include "core/platform/raw_spooler.h"

namespace vireo {
namespace {

std::wstring wide(const std::string& text) {
    if (text.empty()) return {};
    const int size = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    if (size <= 0) return {};
    std::wstring result(static_cast<std::size_t>(size), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(), size);
    return result;
}

std::string utf8(const wchar_t* text) {
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1) return {};
    std::string result(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text, -1, result.data(), size, nullptr, nullptr);
    result.resize(static_cast<std::size_t>(size - 1));  // the terminator
    return result;
}

// Closes the printer on every way out, an exception included.
class PrinterHandle final {
public:
    explicit PrinterHandle(HANDLE handle) : m_handle(handle) {}
    ~PrinterHandle() { ::ClosePrinter(m_handle); }
    PrinterHandle(const PrinterHandle&) = delete;
    PrinterHandle& operator=(const PrinterHandle&) = delete;
    HANDLE get() const { return m_handle; }

private:
    HANDLE m_handle;
};

// A document the spooler took the start of. It ends only through finish();
// on any other way out (a failed write, an exception) it is aborted, so that
// no part of a ticket prints: a partial ticket is worse than none.
class OpenDocument final {
public:
    explicit OpenDocument(HANDLE printer) : m_printer(printer) {}
    ~OpenDocument() {
        if (m_open) ::AbortPrinter(m_printer);  // the spool file goes: nothing of it prints
    }
    OpenDocument(const OpenDocument&) = delete;
    OpenDocument& operator=(const OpenDocument&) = delete;
    void pageStarted() { m_pageStarted = true; }
    // Ends the page and the document; true only when the spooler took both.
    bool finish() {
        const bool pageEnded = !m_pageStarted || ::EndPagePrinter(m_printer) != FALSE;
        if (!pageEnded) return false;  // aborted on the way out
        m_open = false;
        return ::EndDocPrinter(m_printer) != FALSE;
    }

private:
    HANDLE m_printer;
    bool m_pageStarted = false;
    bool m_open = true;
};

}  // namespace

bool SystemRawSpooler::sendRawBytes(const std::string& printerName, std::string_view bytes) {
    if (bytes.size() > std::numeric_limits<DWORD>::max()) return false;
    std::wstring name = wide(printerName);
    HANDLE raw = nullptr;
    if (!::OpenPrinterW(name.data(), &raw, nullptr)) return false;
    const PrinterHandle printer(raw);

    // The document fields are not const in the Windows headers.
    wchar_t documentName[] = L"Vireo ESC/POS";
    wchar_t dataType[] = L"RAW";
    DOC_INFO_1W document{};
    document.pDocName = documentName;
    document.pOutputFile = nullptr;
    document.pDatatype = dataType;
    if (::StartDocPrinterW(printer.get(), 1, reinterpret_cast<LPBYTE>(&document)) == 0) return false;
    OpenDocument open(printer.get());
    if (!::StartPagePrinter(printer.get())) return false;
    open.pageStarted();

    // WritePrinter takes a writable buffer: one native copy of the whole document.
    std::vector<char> buffer(bytes.begin(), bytes.end());
    const DWORD length = static_cast<DWORD>(buffer.size());
    DWORD written = 0;
    const BOOL wrote = ::WritePrinter(printer.get(), buffer.data(), length, &written);
    if (wrote == 0 || written != length) return false;  // aborted: nothing of it prints
    return open.finish();
}

std::vector<std::string> SystemRawSpooler::listInstalledPrinters() {
    const DWORD flags = PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS;
    DWORD needed = 0;
    DWORD count = 0;
    ::EnumPrintersW(flags, nullptr, 4, nullptr, 0, &needed, &count);
    if (needed == 0) return {};
    std::vector<BYTE> buffer(needed);
    if (!::EnumPrintersW(flags, nullptr, 4, buffer.data(), needed, &needed, &count)) return {};
    std::vector<std::string> names;
    const auto* printers = reinterpret_cast<const PRINTER_INFO_4W*>(buffer.data());
    for (DWORD index = 0; index < count; ++index) {
        if (printers[index].pPrinterName == nullptr) continue;
        std::string name = utf8(printers[index].pPrinterName);
        if (!name.empty()) names.push_back(std::move(name));
    }
    return names;
}

}  // namespace vireo
