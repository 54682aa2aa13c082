#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace vireo {

// Where the entries that start programs at login live. Linux follows the XDG
// autostart rules: the user's folder ($XDG_CONFIG_HOME/autostart) holds the
// user's own entries, the system's folders (<each of $XDG_CONFIG_DIRS>/autostart,
// /etc/xdg/autostart by default) the ones a package installed, and a user
// entry with the same file name replaces the system's. Windows keeps the entry
// in the user's Run key of the registry and ignores these.
struct AutostartPlaces {
    std::filesystem::path userDir = {};
    std::vector<std::filesystem::path> systemDirs = {};  // the first one wins

    // This session's, from the environment with the XDG defaults.
    static AutostartPlaces ofThisSession();
};

// Whether logging in starts `program`: the entry that applies is there, is
// not switched off, and runs `program` (compared after following links and,
// for a bare name, the search path).
bool startsAtLogin(const std::filesystem::path& program, const AutostartPlaces& places);

// Makes logging in start `program --background` (in the notification area,
// without its window), or no longer start it. On Linux, where the system's
// folders hold an entry of the same name, turning it off leaves a hidden user
// entry that masks it. Returns an empty text on success, else what failed.
std::string setStartsAtLogin(const std::filesystem::path& program, bool enabled, const AutostartPlaces& places);

}  // namespace vireo
