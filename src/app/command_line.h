#pragma once

#include <QString>
#include <QStringList>

namespace vireo {

// What `vireo-agent` was asked to do on its command line. Parsing is a pure
// function of the arguments, so the same words mean the same thing whether
// this process carries the command out or hands it to the agent already
// running (which parses the canonical form again, see `toArguments`).
struct CommandLine {
    enum class Action {
        start,        // no option: the agent with its window
        show,         // --show: bring the running agent's window forward (or start)
        background,   // --background: start in the notification area only
        pair,         // --pair URL CODE [--name NAME]
        unpair,       // --unpair
        status,       // --status [--json]
        diagnostics,  // --diagnostics FILE
        quit,         // --quit: end the running agent (the installer does, before replacing it)
        firewallAllow,  // --firewall-allow PORT: run elevated, lets the LAN reach the shared printer (Windows)
        version,      // --version
        help,         // --help
    };

    // The longest accepted values: a command travels to the running agent
    // as one line, well within its line limit.
    static constexpr qsizetype kMaxUrlLength = 2048;
    static constexpr qsizetype kMaxCodeLength = 64;
    static constexpr qsizetype kMaxNameLength = 100;

    Action action = Action::start;
    QString serverUrl;  // --pair
    QString code;       // --pair; never logged nor printed
    QString agentName;  // --pair --name; the computer's name when not given
    bool json = false;  // --status --json
    QString file;       // --diagnostics, absolute
    int port = 0;       // --firewall-allow
    bool reportStartup = false;
    // Not empty: the arguments could not be understood, and why (in the
    // interface language in force when parsing).
    QString error;

    // `arguments` without the program's name.
    static CommandLine parse(const QStringList& arguments);

    // Carried out with the session: by the running agent when there is
    // one, otherwise by this process with no window.
    bool needsSession() const;
    // Starts the agent with its window and tray (a second start hands over).
    bool startsAgent() const;
    // The arguments that parse back to this command.
    QStringList toArguments() const;
    // The action as written on the command line ("--pair"), for log lines.
    QString actionName() const;

    static QString helpText();

    bool operator==(const CommandLine&) const = default;
};

}  // namespace vireo
