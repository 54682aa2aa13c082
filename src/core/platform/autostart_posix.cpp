/*
 * Reads and writes the desktop entry that decides whether a login starts the program. The query
 * picks one file, the user's before those of the system folders, parses it and compares the
 * program in its Exec line with the one asked about. The setter touches only the user's file. An
 * Exec line carries two layers of escaping, quoting inside and value escapes outside: writing
 * applies them in that order and reading undoes them in reverse. Nothing is cached, so each call
 * looks at the disk again.
 */
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <utility>

#include "core/platform/autostart.h"
#include "core/platform/durable_file.h"

namespace vireo {
namespace {

namespace fs = std::filesystem;

// The file name is what lets a user entry mask the package's system entry,
// so both carry the name the package installs.
const char* const kEntryName = "vireo-agent.desktop";

// The defaults describe an entry without these keys. exec has lost its value escapes but still
// carries the Exec quoting, which programOf removes.
struct DesktopEntry {
    std::optional<std::string> exec = {};
    bool hidden = false;
    bool gnomeDisabled = false;
};

// A variable that is set but empty counts as unset.
std::string envOr(const char* name, const std::string& fallback) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0' ? std::string(value) : fallback;
}

// The escapes of a desktop entry's values: the letter after the backslash
// and what it stands for. The last one, "\s", is only read: a space needs no
// escape when written.
constexpr std::pair<char, char> kEscapes[] = {{'\\', '\\'}, {'n', '\n'}, {'t', '\t'}, {'r', '\r'}, {'s', ' '}};

std::string unescapeValue(const std::string& raw) {
    std::string out;
    for (size_t i = 0; i < raw.size(); ++i) {
        // A backslash that ends the text has nothing to escape and is kept.
        if (raw[i] != '\\' || i + 1 == raw.size()) {
            out += raw[i];
            continue;
        }
        const char code = raw[++i];
        const auto* known = std::find_if(std::begin(kEscapes), std::end(kEscapes),
                                         [code](const auto& escape) { return escape.first == code; });
        // Any other is left for the Exec quoting, which has escapes of its own.
        if (known == std::end(kEscapes)) out += '\\';
        // For example, \\$ in the file becomes \$ here, and programOf then reduces it to $.
        out += known == std::end(kEscapes) ? code : known->second;
    }
    return out;
}

std::string escapeValue(const std::string& text) {
    // Stopping one pair early leaves out the space, so spaces are written as they are; this
    // pointer also serves as the "not found" result below.
    const auto* const written = std::end(kEscapes) - 1;
    std::string out;
    for (const char c : text) {
        const auto* escape =
            std::find_if(std::begin(kEscapes), written, [c](const auto& known) { return known.second == c; });
        if (escape != written) {
            out += '\\';
            out += escape->first;
        } else {
            out += c;
        }
    }
    return out;
}

// Empty only when the file cannot be opened. Unknown keys are skipped, and a repeated key takes
// its last value.
std::optional<DesktopEntry> readEntry(const fs::path& file) {
    std::ifstream in(file);
    if (!in) return std::nullopt;
    DesktopEntry entry;
    bool inMainGroup = false;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        if (line[0] == '[') {
            // Other groups may hold an Exec of their own, which must not replace the main one.
            inMainGroup = line == "[Desktop Entry]";
            continue;
        }
        const size_t equals = line.find('=');
        // Only the first equals sign separates, so a value may contain more of them.
        if (!inMainGroup || equals == std::string::npos) continue;
        std::string key = line.substr(0, equals);
        while (!key.empty() && key.back() == ' ') key.pop_back();
        size_t start = equals + 1;
        while (start < line.size() && line[start] == ' ') ++start;
        const std::string value = line.substr(start);
        if (key == "Exec") entry.exec = unescapeValue(value);
        if (key == "Hidden") entry.hidden = value == "true";
        if (key == "X-GNOME-Autostart-enabled") entry.gnomeDisabled = value == "false";
    }
    return entry;
}

// The program an Exec line starts: its first argument, unquoted. Inside
// double quotes a backslash escapes the next character; "%%" is a percent.
std::string programOf(const std::string& exec) {
    // Traced: "/opt/50%% a" --background gives /opt/50% a, since the quoted space does not end the
    // argument and the one after the closing quote does.
    std::string program;
    size_t i = 0;
    while (i < exec.size() && exec[i] == ' ') ++i;
    bool quoted = false;
    for (; i < exec.size(); ++i) {
        const char c = exec[i];
        if (quoted && c == '\\' && i + 1 < exec.size()) {
            program += exec[++i];
        } else if (c == '"') {
            quoted = !quoted;
        } else if (c == '%' && i + 1 < exec.size() && exec[i + 1] == '%') {
            program += '%';
            ++i;
        } else if (c == ' ' && !quoted) {
            break;
        } else {
            program += c;
        }
    }
    return program;
}

// A bare name is looked up in the search path, as the session would.
std::optional<fs::path> locate(const std::string& program) {
    if (program.empty()) return std::nullopt;
    // With a slash it is already a path; whether it exists shows later, when samePath resolves it.
    if (program.find('/') != std::string::npos) return fs::path(program);
    std::istringstream path(envOr("PATH", "/usr/local/bin:/usr/bin:/bin"));
    std::string dir;
    while (std::getline(path, dir, ':')) {
        if (dir.empty()) continue;
        const fs::path candidate = fs::path(dir) / program;
        // Directories can pass the X_OK check too, hence the second test.
        if (::access(candidate.c_str(), X_OK) == 0 && fs::is_regular_file(candidate)) return candidate;
    }
    return std::nullopt;
}

// Both must exist: a path that cannot be resolved equals nothing, not even itself.
bool samePath(const fs::path& a, const fs::path& b) {
    std::error_code errorA;
    std::error_code errorB;
    const fs::path canonicalA = fs::canonical(a, errorA);
    const fs::path canonicalB = fs::canonical(b, errorB);
    return !errorA && !errorB && canonicalA == canonicalB;
}

// Quoted whole, so that any path survives: spaces, quotes, "$" and "%".
std::string execFor(const fs::path& program) {
    std::string quoted = "\"";
    for (const char c : program.string()) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        quoted += c;
        // A single percent would start a field code in an Exec line.
        if (c == '%') quoted += '%';
    }
    // For /opt/a$b the quoting gives "/opt/a\$b", and the value escape then doubles the backslash:
    // "/opt/a\\$b".
    return escapeValue(quoted + "\" --background");
}

std::optional<fs::path> systemEntry(const AutostartPlaces& places) {
    for (const fs::path& dir : places.systemDirs) {
        std::error_code error;
        // A folder that cannot be examined counts as having no entry, and the search goes on.
        if (fs::exists(dir / kEntryName, error)) return dir / kEntryName;
    }
    return std::nullopt;
}

}  // namespace

AutostartPlaces AutostartPlaces::ofThisSession() {
    AutostartPlaces places;
    // Relative folders are invalid and ignored, as the rules say.
    const std::string configHome = envOr("XDG_CONFIG_HOME", "");
    // Index 0 of an empty string reads the terminating null, so an unset variable takes the
    // default too.
    places.userDir = configHome[0] == '/' ? fs::path(configHome) / "autostart"
                                          : fs::path(envOr("HOME", "/")) / ".config" / "autostart";
    std::istringstream dirs(envOr("XDG_CONFIG_DIRS", "/etc/xdg"));
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        if (!dir.empty() && dir[0] == '/') places.systemDirs.push_back(fs::path(dir) / "autostart");
    }
    return places;
}

bool startsAtLogin(const fs::path& program, const AutostartPlaces& places) {
    std::error_code error;
    const fs::path user = places.userDir / kEntryName;
    // An existing user entry decides alone, even when hidden or unreadable; the system's is not
    // consulted after it.
    const std::optional<fs::path> file = fs::exists(user, error) ? std::optional<fs::path>(user) : systemEntry(places);
    if (!file) return false;
    const std::optional<DesktopEntry> entry = readEntry(*file);
    if (!entry || entry->hidden || entry->gnomeDisabled || !entry->exec) return false;
    const std::optional<fs::path> started = locate(programOf(*entry->exec));
    return started && samePath(*started, program);
}

std::string setStartsAtLogin(const fs::path& program, bool enabled, const AutostartPlaces& places) {
    const fs::path user = places.userDir / kEntryName;
    std::string content;
    if (enabled) {
        // The file is replaced whole, so an earlier Hidden or GNOME switch-off disappears with it.
        content =
            "[Desktop Entry]\nType=Application\nName=Vireo\nComment=Agente de impresión\n"
            "Exec=" +
            execFor(program) + "\nIcon=vireo-agent\nTerminal=false\nNoDisplay=true\n";
    } else if (systemEntry(places)) {
        // Removing the user entry would let the package's entry apply again.
        content = "[Desktop Entry]\nType=Application\nName=Vireo\nHidden=true\n";
    } else {
        std::error_code error;
        // Removing a file that is not there sets no error, so turning off twice succeeds.
        fs::remove(user, error);
        return error ? "no se pudo borrar " + user.string() + ": " + error.message() : std::string();
    }
    std::error_code error;
    // A folder that already exists is no error.
    fs::create_directories(places.userDir, error);
    if (error) return "no se pudo crear " + places.userDir.string() + ": " + error.message();
    return writeFileDurably(user, content);
}

}  // namespace vireo
