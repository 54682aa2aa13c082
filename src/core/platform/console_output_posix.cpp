/*
 * Passes the bytes on unconverted and flushes the stream's buffer.
 */
#include "core/platform/console_output.h"

namespace vireo {

void writeConsoleText(std::FILE* stream, std::string_view utf8) {
    std::fwrite(utf8.data(), 1, utf8.size(), stream);
    std::fflush(stream);
}

}  // namespace vireo
