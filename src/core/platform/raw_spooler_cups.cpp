#include <cups/cups.h>

#include "core/platform/raw_spooler.h"

namespace vireo {

std::vector<std::string> SystemRawSpooler::listInstalledPrinters() {
    cups_dest_t* dests = nullptr;
    const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    std::vector<std::string> names;
    for (int index = 0; index < count; ++index) {
        // An instance is the same queue with other saved options: listing it
        // would show one printer twice.
        if (dests[index].instance != nullptr) continue;
        if (dests[index].name != nullptr && dests[index].name[0] != '\0') names.emplace_back(dests[index].name);
    }
    cupsFreeDests(count, dests);
    return names;
}

bool SystemRawSpooler::sendRawBytes(const std::string& printerName, std::string_view bytes) {
    const char* name = printerName.c_str();
    const int job = cupsCreateJob(CUPS_HTTP_DEFAULT, name, "Vireo ESC/POS", 0, nullptr);
    if (job == 0) return false;
    if (cupsStartDocument(CUPS_HTTP_DEFAULT, name, job, "Vireo ESC/POS", CUPS_FORMAT_RAW, 1) !=
        HTTP_STATUS_CONTINUE) {
        cupsCancelJob2(CUPS_HTTP_DEFAULT, name, job, 0);
        return false;
    }
    const bool written =
        cupsWriteRequestData(CUPS_HTTP_DEFAULT, bytes.data(), bytes.size()) == HTTP_STATUS_CONTINUE;
    // The request is finished either way so that the connection stays usable;
    // a job whose bytes did not all arrive is cancelled rather than printed cut.
    const bool finished = cupsFinishDocument(CUPS_HTTP_DEFAULT, name) == IPP_STATUS_OK;
    if (!written && finished) cupsCancelJob2(CUPS_HTTP_DEFAULT, name, job, 0);
    return written && finished;
}

}  // namespace vireo
