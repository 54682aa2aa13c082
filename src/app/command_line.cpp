/*
 * Turns a list of arguments into a CommandLine value and back, and builds the help text. Parsing
 * makes one pass from left to right, in which an option may consume the words after it, and then
 * checks the rules that depend on the whole line. A refusal comes back as a value whose error is
 * set, so callers look at error before they trust action. The same option table serves parsing and
 * the way back to text, which keeps both spellings equal.
 */
#include "app/command_line.h"

#include <QCoreApplication>
#include <QDir>
#include <QSysInfo>
#include <QUrl>
#include <algorithm>
#include <iterator>

namespace vireo {
namespace {

// Texts of the help table are marked where they are written and looked up
// when shown.
QString translated(const char* text) {
    // The context has to match the one given to QT_TRANSLATE_NOOP in the help rows, or the lookup
    // finds nothing and the source text is shown.
    return QCoreApplication::translate("CommandLine", text);
}

// Action::start has no row in the table, because it is what the absence of an option means.
struct Option {
    const char* name;
    CommandLine::Action action;
};

// The options that choose what the program does; exactly one at most.
constexpr Option kActions[] = {
    {"--show", CommandLine::Action::show},
    {"--background", CommandLine::Action::background},
    {"--pair", CommandLine::Action::pair},
    {"--unpair", CommandLine::Action::unpair},
    {"--status", CommandLine::Action::status},
    {"--diagnostics", CommandLine::Action::diagnostics},
    {"--quit", CommandLine::Action::quit},
    {"--firewall-allow", CommandLine::Action::firewallAllow},
    {"--version", CommandLine::Action::version},
    {"--help", CommandLine::Action::help},
};

bool isOption(const QString& argument) {
    return argument.startsWith(QLatin1String("--"));
}

// Builds a fresh command, so nothing parsed before the error survives: action is back to start and
// only error tells it from a plain start. The reason is translated at this moment, which is why
// runCommand parses again once the locale is loaded.
CommandLine failed(const QString& reason) {
    CommandLine command;
    command.error = reason;
    return command;
}

bool isServerUrl(const QString& text) {
    const QUrl url(text, QUrl::StrictMode);
    return url.isValid() &&
           (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")) &&
           !url.host().isEmpty();
}

}  // namespace

// An empty list gives Action::start. The result also depends on the computer's name and the
// current directory, which fill in a missing --name and a relative --diagnostics path.
CommandLine CommandLine::parse(const QStringList& arguments) {
    CommandLine command;
    bool chosen = false;
    bool named = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        // What a given option needs after it; a missing value is an error.
        const auto value = [&](QString& into) {
            // A word starting with "--" is never taken as a value, so "--pair --name Caja" reports
            // a missing URL instead of using "--name" as one. On failure neither the target nor
            // the index changes.
            if (i + 1 >= arguments.size() || isOption(arguments.at(i + 1))) return false;
            // Moves the loop's own index, so the value is not examined again as an option.
            into = arguments.at(++i);
            return true;
        };
        // The modifiers are handled before the table lookup and skip the check for a second
        // command, so they may stand before or after it.
        if (argument == QLatin1String("--report-startup")) {
            command.reportStartup = true;
            continue;
        }
        if (argument == QLatin1String("--json")) {
            command.json = true;
            continue;
        }
        if (argument == QLatin1String("--name")) {
            if (!value(command.agentName))
                return failed(QCoreApplication::translate(
                    "CommandLine", "Falta el nombre del equipo después de --name."));
            named = true;
            continue;
        }
        const auto option =
            std::find_if(std::begin(kActions), std::end(kActions),
                         [&](const Option& o) { return argument == QLatin1String(o.name); });
        if (option == std::end(kActions)) {
            return failed(
                QCoreApplication::translate("CommandLine", "Opción desconocida: %1").arg(argument));
        }
        // Repeating the same command is refused too: "--show --show" ends here.
        if (chosen)
            return failed(QCoreApplication::translate(
                "CommandLine", "Se indicó más de una orden; indica solo una."));
        chosen = true;
        command.action = option->action;
        if (command.action == Action::pair) {
            // The URL is read first and the code must follow it directly; --name can come before
            // --pair or after both values, not between them.
            if (!value(command.serverUrl) || !value(command.code)) {
                return failed(QCoreApplication::translate(
                    "CommandLine", "--pair necesita la URL del TPV y el código de vinculación."));
            }
        } else if (command.action == Action::diagnostics) {
            if (!value(command.file))
                return failed(QCoreApplication::translate(
                    "CommandLine", "--diagnostics necesita el archivo que se creará."));
            // Resolved here because an agent already running may have another working directory:
            // "out.zip" given in /tmp becomes "/tmp/out.zip".
            command.file = QDir::cleanPath(QDir::current().absoluteFilePath(command.file));
        } else if (command.action == Action::firewallAllow) {
            QString port;
            bool number = false;
            if (value(port)) command.port = port.toInt(&number);
            // number stays false when the value is missing or is not an integer, as with "80a";
            // the range check then stops values such as 0 or 70000.
            if (!number || command.port < 1 || command.port > 65535)
                return failed(QCoreApplication::translate(
                    "CommandLine", "--firewall-allow necesita el puerto compartido (de 1 a 65535)."));
        }
    }
    // Checked after the loop, since --name may precede --pair and the action is not known until
    // every argument has been read.
    if (named && command.action != Action::pair)
        return failed(QCoreApplication::translate("CommandLine", "--name solo acompaña a --pair."));
    if (command.json && command.action != Action::status)
        return failed(
            QCoreApplication::translate("CommandLine", "--json solo acompaña a --status."));
    if (command.action == Action::pair) {
        command.serverUrl = command.serverUrl.trimmed();
        command.code = command.code.trimmed();
        // The computer's own name goes through the same length check below, so an empty or
        // overlong one is refused even though nobody typed it.
        command.agentName = named ? command.agentName.trimmed() : QSysInfo::machineHostName();
        // Sizes are taken after trimming and count UTF-16 units, so a character outside the basic
        // plane counts as two.
        if (command.serverUrl.size() > kMaxUrlLength || !isServerUrl(command.serverUrl)) {
            return failed(QCoreApplication::translate(
                "CommandLine", "La URL del TPV no es válida; empieza por http:// o https://."));
        }
        if (command.code.isEmpty() || command.code.size() > kMaxCodeLength) {
            return failed(QCoreApplication::translate("CommandLine",
                                                      "El código de vinculación no es válido."));
        }
        if (command.agentName.isEmpty() || command.agentName.size() > kMaxNameLength) {
            return failed(
                QCoreApplication::translate(
                    "CommandLine", "El nombre del equipo debe tener entre 1 y %1 caracteres.")
                    .arg(kMaxNameLength));
        }
    }
    return command;
}

// False for a command with an error, which sends it to the branch of runCommand that prints the
// error.
bool CommandLine::needsSession() const {
    return error.isEmpty() && (action == Action::pair || action == Action::unpair ||
                               action == Action::status || action == Action::diagnostics);
}

bool CommandLine::startsAgent() const {
    return error.isEmpty() &&
           (action == Action::start || action == Action::show || action == Action::background);
}

// Empty for Action::start.
QString CommandLine::actionName() const {
    for (const Option& option : kActions) {
        if (option.action == action) return QString::fromLatin1(option.name);
    }
    return {};
}

QStringList CommandLine::toArguments() const {
    QStringList arguments;
    // An empty name must not be added for start: parse would refuse the empty word as an unknown
    // option.
    if (action != Action::start) arguments << actionName();
    switch (action) {
        case Action::pair:
            // The name is written even when it was defaulted, so that the receiving parse does not
            // look up the host name again.
            arguments << serverUrl << code << QStringLiteral("--name") << agentName;
            break;
        case Action::status:
            if (json) arguments << QStringLiteral("--json");
            break;
        case Action::diagnostics:
            arguments << file;
            break;
        case Action::firewallAllow:
            arguments << QString::number(port);
            break;
        default:
            break;
    }
    if (reportStartup) arguments << QStringLiteral("--report-startup");
    return arguments;
}

QString CommandLine::helpText() {
    // One text per line, so that each is translated on its own; the option
    // names stay as they are in every language.
    const QString option = QStringLiteral("  %1 %2");
    // Pads the usage to 30 columns without cutting longer text; the longest, the --pair row, has
    // 29. Both values go in one arg() call, so a "%" sequence inside the first is not replaced by
    // the second.
    const auto row = [&option](const char* usage, const char* what) {
        return option.arg(QString::fromUtf8(usage).leftJustified(30), translated(what));
    };
    const QStringList lines{
        QCoreApplication::translate("CommandLine", "Uso: vireo-agent [orden]"),
        QCoreApplication::translate("CommandLine",
                                    "Sin orden, arranca el agente con su ventana. Si el agente ya "
                                    "está en marcha, la orden la "
                                    "ejecuta él."),
        QString(),
        row("--show", QT_TRANSLATE_NOOP("CommandLine",
                                        "Muestra la ventana del agente en marcha (o lo arranca).")),
        row("--background",
            QT_TRANSLATE_NOOP("CommandLine",
                              "Arranca en el área de notificación, sin mostrar la ventana.")),
        row("--pair URL CODE [--name NAME]",
            QT_TRANSLATE_NOOP("CommandLine",
                              "Vincula este equipo con el TPV con un código de un solo uso.")),
        row("--unpair", QT_TRANSLATE_NOOP("CommandLine", "Desvincula este equipo del TPV.")),
        row("--status [--json]",
            QT_TRANSLATE_NOOP(
                "CommandLine",
                "Estado de la sesión, impresoras, trabajo pendiente y último trabajo.")),
        row("--diagnostics FILE",
            QT_TRANSLATE_NOOP("CommandLine",
                              "Crea un zip de diagnóstico (registros, actividad, estado).")),
        row("--quit", QT_TRANSLATE_NOOP("CommandLine",
                                        "Cierra el agente en marcha y espera a que termine.")),
        row("--firewall-allow PORT",
            QT_TRANSLATE_NOOP("CommandLine",
                              "Windows, como administrador: deja que la red local llegue a la impresora "
                              "compartida.")),
        row("--version", QT_TRANSLATE_NOOP("CommandLine", "Muestra la versión.")),
        row("--help", QT_TRANSLATE_NOOP("CommandLine", "Muestra esta ayuda.")),
        QString(),
        QCoreApplication::translate(
            "CommandLine",
            "Códigos de salida: 0 correcto, 1 otro fallo, 2 argumentos no válidos, 3 vinculación "
            "rechazada, "
            "4 TPV inaccesible, 5 almacén seguro no disponible, 6 equipo sin vincular, 7 equipo ya "
            "vinculado, 8 el agente en marcha no responde."),
    };
    // Ends with a newline already; print in the command runner adds one only when it is missing.
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

}  // namespace vireo
