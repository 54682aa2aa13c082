#pragma once

#include <cstdio>
#include <string_view>

namespace vireo {

// Writes UTF-8 text to standard output or standard error (`stream`) and
// flushes it. On Windows a console gets the text as UTF-16, so it shows
// right whatever its code page, and the console of the command prompt that
// started the program is used even though the program is a windowed one;
// a file or a pipe gets UTF-8, as on Linux.
void writeConsoleText(std::FILE* stream, std::string_view utf8);

}  // namespace vireo
