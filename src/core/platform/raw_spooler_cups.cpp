#include <QLibrary>

#include <cups/cups.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <stdexcept>

#include "core/platform/raw_spooler.h"

namespace vireo {

namespace {

// The CUPS library is loaded the first time the spooler is used, not with the
// program: a computer that shares no printer never maps it, nor the TLS
// libraries it brings along (about 3 MB of an idle agent).
struct CupsCalls {
    decltype(&cupsGetDests2) getDests2 = nullptr;
    decltype(&cupsFreeDests) freeDests = nullptr;
    decltype(&cupsCreateJob) createJob = nullptr;
    decltype(&cupsStartDocument) startDocument = nullptr;
    decltype(&cupsWriteRequestData) writeRequestData = nullptr;
    decltype(&cupsFinishDocument) finishDocument = nullptr;
    decltype(&cupsCancelJob2) cancelJob2 = nullptr;
    decltype(&cupsGetOption) getOption = nullptr;
    decltype(&cupsGetNamedDest) getNamedDest = nullptr;
    decltype(&cupsGetJobs2) getJobs2 = nullptr;
    decltype(&cupsFreeJobs) freeJobs = nullptr;

    bool complete() const {
        return getDests2 && freeDests && createJob && startDocument && writeRequestData && finishDocument &&
               cancelJob2 && getOption && getNamedDest && getJobs2 && freeJobs;
    }
};

template <typename Function>
void resolve(QLibrary& library, const char* symbol, Function& into) {
    into = reinterpret_cast<Function>(library.resolve(symbol));
}

// None when the library or one of its calls cannot be found.
const CupsCalls* cups() {
    static const CupsCalls calls = [] {
        CupsCalls found;
        QLibrary library(QStringLiteral("cups"), 2);  // stays loaded: nothing unloads it
        if (!library.load()) return found;
        resolve(library, "cupsGetDests2", found.getDests2);
        resolve(library, "cupsFreeDests", found.freeDests);
        resolve(library, "cupsCreateJob", found.createJob);
        resolve(library, "cupsStartDocument", found.startDocument);
        resolve(library, "cupsWriteRequestData", found.writeRequestData);
        resolve(library, "cupsFinishDocument", found.finishDocument);
        resolve(library, "cupsCancelJob2", found.cancelJob2);
        resolve(library, "cupsGetOption", found.getOption);
        resolve(library, "cupsGetNamedDest", found.getNamedDest);
        resolve(library, "cupsGetJobs2", found.getJobs2);
        resolve(library, "cupsFreeJobs", found.freeJobs);
        return found;
    }();
    return calls.complete() ? &calls : nullptr;
}

std::optional<std::string> option(const CupsCalls& calls, const cups_dest_t& dest, const char* name) {
    const char* value = calls.getOption(name, dest.num_options, dest.options);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

// A printer-type that is not a number reads as not given.
std::optional<std::uint32_t> number(const std::optional<std::string>& text) {
    if (!text || text->empty()) return std::nullopt;
    char* end = nullptr;
    const unsigned long value = std::strtoul(text->c_str(), &end, 10);
    if (end == nullptr || *end != '\0') return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

}  // namespace

std::vector<InstalledPrinter> SystemRawSpooler::listInstalledPrinters() {
    const CupsCalls* calls = cups();
    if (calls == nullptr) throw std::runtime_error("no se encontró la biblioteca de CUPS (libcups2)");
    cups_dest_t* dests = nullptr;
    const int count = calls->getDests2(CUPS_HTTP_DEFAULT, &dests);
    std::vector<InstalledPrinter> printers;
    for (int index = 0; index < count; ++index) {
        const cups_dest_t& dest = dests[index];
        // An instance is the same queue with other saved options: listing it
        // would show one printer twice.
        if (dest.instance != nullptr) continue;
        if (dest.name == nullptr || dest.name[0] == '\0') continue;
        const CupsQueueFacts facts{option(*calls, dest, "printer-make-and-model"),
                                   number(option(*calls, dest, "printer-type"))};
        printers.push_back({dest.name, rawSupportOf(facts)});
    }
    calls->freeDests(count, dests);
    return printers;
}

bool SystemRawSpooler::sendRawBytes(const std::string& printerName, std::string_view bytes) {
    const CupsCalls* calls = cups();
    if (calls == nullptr) return false;
    const char* name = printerName.c_str();
    const int job = calls->createJob(CUPS_HTTP_DEFAULT, name, "Vireo ESC/POS", 0, nullptr);
    if (job == 0) return false;
    if (calls->startDocument(CUPS_HTTP_DEFAULT, name, job, "Vireo ESC/POS", CUPS_FORMAT_RAW, 1) !=
        HTTP_STATUS_CONTINUE) {
        calls->cancelJob2(CUPS_HTTP_DEFAULT, name, job, 0);
        return false;
    }
    const bool written =
        calls->writeRequestData(CUPS_HTTP_DEFAULT, bytes.data(), bytes.size()) == HTTP_STATUS_CONTINUE;
    // The request is finished either way so that the connection stays usable;
    // a job whose bytes did not all arrive is cancelled rather than printed cut.
    const bool finished = calls->finishDocument(CUPS_HTTP_DEFAULT, name) == IPP_STATUS_OK;
    if (!written && finished) calls->cancelJob2(CUPS_HTTP_DEFAULT, name, job, 0);
    return written && finished;
}

std::optional<SpoolerPrinterState> SystemRawSpooler::printerState(const std::string& printerName) {
    const CupsCalls* calls = cups();
    if (calls == nullptr) return std::nullopt;
    cups_dest_t* dest = calls->getNamedDest(CUPS_HTTP_DEFAULT, printerName.c_str(), nullptr);
    if (dest == nullptr) return std::nullopt;
    CupsPrinterStatusFacts facts;
    const std::optional<std::uint32_t> state = number(option(*calls, *dest, "printer-state"));
    if (state) facts.state = static_cast<int>(*state);
    // A comma-separated list; "none" when there is nothing to say.
    const std::optional<std::string> reasons = option(*calls, *dest, "printer-state-reasons");
    calls->freeDests(1, dest);
    if (!state) return std::nullopt;
    if (reasons) {
        std::size_t from = 0;
        while (from <= reasons->size()) {
            const std::size_t comma = std::min(reasons->find(',', from), reasons->size());
            const std::string reason = reasons->substr(from, comma - from);
            if (!reason.empty() && reason != "none") facts.reasons.push_back(reason);
            from = comma + 1;
        }
    }
    cups_job_t* jobs = nullptr;
    const int count = calls->getJobs2(CUPS_HTTP_DEFAULT, &jobs, printerName.c_str(), 0, CUPS_WHICHJOBS_ACTIVE);
    for (int index = 0; index < count; ++index) {
        if (jobs[index].state == IPP_JSTATE_STOPPED) ++facts.stoppedJobs;
    }
    if (count > 0) calls->freeJobs(count, jobs);
    return spoolerStateOf(facts);
}

}  // namespace vireo
