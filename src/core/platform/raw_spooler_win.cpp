#include <windows.h>

#include <winspool.h>

#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "core/platform/raw_spooler.h"

namespace vireo {
namespace {

std::wstring wide(const std::string& text) {
    if (text.empty()) return {};
    // With an explicit length the size counts no terminator, so the result holds exactly the text.
    const int size = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    if (size <= 0) return {};
    std::wstring result(static_cast<std::size_t>(size), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(), size);
    return result;
}

std::string utf8(const wchar_t* text) {
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    // Given -1 as length, the size counts the terminator: "HP" gives 3 and is cut to 2 below. So 1
    // means an empty text and 0 a failure.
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
    // A copy would close the same handle twice.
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

// The two-call pattern of winspool's queries: the size first, then the data.
// Empty when the question failed.
template <typename Query>
std::vector<BYTE> ask(Query query) {
    DWORD needed = 0;
    query(nullptr, 0, &needed);
    if (needed == 0) return {};
    std::vector<BYTE> buffer(needed);
    if (!query(buffer.data(), needed, &needed)) return {};
    return buffer;
}

// What the printer's driver and print processor say of raw documents; a
// question that fails leaves its fact unknown.
WindowsDriverFacts driverFacts(const wchar_t* printerName) {
    WindowsDriverFacts facts;
    std::wstring name(printerName);
    HANDLE raw = nullptr;
    if (!::OpenPrinterW(name.data(), &raw, nullptr)) return facts;
    const PrinterHandle printer(raw);

    const std::vector<BYTE> driver = ask([&](LPBYTE data, DWORD size, LPDWORD needed) {
        return ::GetPrinterDriverW(printer.get(), nullptr, 8, data, size, needed) != FALSE;
    });
    if (!driver.empty()) {
        facts.driverAttributes = reinterpret_cast<const DRIVER_INFO_8W*>(driver.data())->dwPrinterDriverAttributes;
    }
    const std::vector<BYTE> info = ask([&](LPBYTE data, DWORD size, LPDWORD needed) {
        return ::GetPrinterW(printer.get(), 2, data, size, needed) != FALSE;
    });
    if (info.empty()) return facts;
    const auto* details = reinterpret_cast<const PRINTER_INFO_2W*>(info.data());
    if (details->pPrintProcessor == nullptr || details->pPrintProcessor[0] == L'\0') return facts;
    std::wstring processor(details->pPrintProcessor);
    DWORD count = 0;
    const std::vector<BYTE> types = ask([&](LPBYTE data, DWORD size, LPDWORD needed) {
        return ::EnumPrintProcessorDatatypesW(nullptr, processor.data(), 1, data, size, needed, &count) != FALSE;
    });
    if (types.empty()) return facts;
    std::vector<std::string> names;
    const auto* listed = reinterpret_cast<const DATATYPES_INFO_1W*>(types.data());
    for (DWORD index = 0; index < count; ++index) {
        if (listed[index].pName != nullptr) names.push_back(utf8(listed[index].pName));
    }
    facts.processorDataTypes = std::move(names);
    return facts;
}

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

std::vector<InstalledPrinter> SystemRawSpooler::listInstalledPrinters() {
    const DWORD flags = PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS;
    DWORD needed = 0;
    DWORD count = 0;
    ::EnumPrintersW(flags, nullptr, 4, nullptr, 0, &needed, &count);
    if (needed == 0) return {};
    std::vector<BYTE> buffer(needed);
    if (!::EnumPrintersW(flags, nullptr, 4, buffer.data(), needed, &needed, &count)) return {};
    std::vector<InstalledPrinter> printers;
    const auto* listed = reinterpret_cast<const PRINTER_INFO_4W*>(buffer.data());
    for (DWORD index = 0; index < count; ++index) {
        if (listed[index].pPrinterName == nullptr) continue;
        std::string name = utf8(listed[index].pPrinterName);
        if (name.empty()) continue;
        // A connection to another computer's printer is not asked: the
        // listing runs on the interface thread, and opening a printer whose
        // server is off can take many seconds. Its support stays unknown.
        const bool connection = listed[index].pServerName != nullptr && listed[index].pServerName[0] != L'\0';
        const RawSupport raw = connection ? RawSupport::unknown : rawSupportOf(driverFacts(listed[index].pPrinterName));
        printers.push_back({std::move(name), raw});
    }
    return printers;
}

std::optional<SpoolerPrinterState> SystemRawSpooler::printerState(const std::string& printerName) {
    std::wstring name = wide(printerName);
    HANDLE raw = nullptr;
    if (!::OpenPrinterW(name.data(), &raw, nullptr)) return std::nullopt;
    const PrinterHandle printer(raw);
    const std::vector<BYTE> info = ask([&](LPBYTE data, DWORD size, LPDWORD needed) {
        return ::GetPrinterW(printer.get(), 2, data, size, needed) != FALSE;
    });
    if (info.empty()) return std::nullopt;
    const auto* details = reinterpret_cast<const PRINTER_INFO_2W*>(info.data());
    WindowsPrinterStatusFacts facts;
    facts.status = details->Status;
    facts.attributes = details->Attributes;
    if (details->cJobs > 0) {
        DWORD count = 0;
        const DWORD jobs = details->cJobs;
        const std::vector<BYTE> listed = ask([&](LPBYTE data, DWORD size, LPDWORD needed) {
            return ::EnumJobsW(printer.get(), 0, jobs, 1, data, size, needed, &count) != FALSE;
        });
        const auto* entries = reinterpret_cast<const JOB_INFO_1W*>(listed.data());
        for (DWORD index = 0; !listed.empty() && index < count; ++index) facts.jobStatuses.push_back(entries[index].Status);
    }
    return spoolerStateOf(facts);
}

}  // namespace vireo
