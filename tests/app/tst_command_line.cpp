/*
 * Checks how the program's arguments become a CommandLine and how that turns back into arguments.
 * A table of rows drives the main test: a refused line has an error and asks for neither a session
 * nor an agent, while an accepted one is compared field by field and then sent through toArguments
 * and parse again. The port and the diagnostics file have no column in the table, so each has a
 * test of its own.
 */
#include <QDir>
#include <QSysInfo>
#include <QTest>

#include "app/command_line.h"

using namespace vireo;

// QTest stores a column's values in QVariant, which needs the type declared; the macro stands
// outside the namespace and names the type in full.
Q_DECLARE_METATYPE(vireo::CommandLine::Action)

namespace {

// Splits at each space, so an argument that holds one itself, such as "Caja 1", has to be given as
// a list instead.
QStringList words(const char* text) {
    return QString::fromUtf8(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

}  // namespace

class TestCommandLineParsing final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // In a refused row the columns after "accepted" only fill the places: parses returns before it
    // compares them.
    void parses_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<CommandLine::Action>("action");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");  // "<host>": the computer's name
        QTest::addColumn<bool>("json");
        QTest::addColumn<bool>("needsSession");
        using A = CommandLine::Action;
        // A null string equals an empty one in QCOMPARE, so this fits a field left unset as well
        // as one set to nothing.
        const QString none;
        QTest::newRow("nothing") << QStringList{} << true << A::start << none << none << none
                                 << false << false;
        QTest::newRow("show") << words("--show") << true << A::show << none << none << none << false
                              << false;
        QTest::newRow("background") << words("--background") << true << A::background << none
                                    << none << none << false << false;
        // Has the same action as no arguments at all; what sets the two apart is not in a column.
        QTest::newRow("startup report") << words("--report-startup") << true << A::start << none
                                        << none << none << false << false;
        QTest::newRow("pair with a name")
            << QStringList{QStringLiteral("--pair"), QStringLiteral("https://tpv.example.es"),
                           QStringLiteral("AB12CD"), QStringLiteral("--name"),
                           QStringLiteral("Caja 1")}
            << true << A::pair << "https://tpv.example.es"
            << "AB12CD"
            << "Caja 1" << false << true;
        // The options may come in either order: a name given first still belongs to the pairing
        // that follows.
        QTest::newRow("name before pair") << words("--name Barra --pair http://127.0.0.61 X9")
                                          << true << A::pair << "http://127.0.0.61"
                                          << "X9"
                                          << "Barra" << false << true;
        QTest::newRow("pair, named after the computer")
            << words("--pair http://127.0.0.61 X9") << true << A::pair << "http://127.0.0.61"
            << "X9"
            << "<host>" << false << true;
        QTest::newRow("status") << words("--status") << true << A::status << none << none << none
                                << false << true;
        QTest::newRow("status as json") << words("--status --json") << true << A::status << none
                                        << none << none << true << true;
        QTest::newRow("unpair") << words("--unpair") << true << A::unpair << none << none << none
                                << false << true;
        QTest::newRow("quit") << words("--quit") << true << A::quit << none << none << none << false
                              << false;
        QTest::newRow("version") << words("--version") << true << A::version << none << none << none
                                 << false << false;
        QTest::newRow("help") << words("--help") << true << A::help << none << none << none << false
                              << false;
        // Refused: the program prints why and exits with badArguments.
        QTest::newRow("unknown option")
            << words("--frobnicate") << false << A::start << none << none << none << false << false;
        QTest::newRow("stray word")
            << words("--status now") << false << A::start << none << none << none << false << false;
        QTest::newRow("two commands") << words("--status --unpair") << false << A::start << none
                                      << none << none << false << false;
        QTest::newRow("pair without a code") << words("--pair http://127.0.0.61") << false
                                             << A::start << none << none << none << false << false;
        // The word after the address is an option, so the pairing has no code; "--name" must not
        // be taken for one.
        QTest::newRow("pair, code taken for an option")
            << words("--pair http://127.0.0.61 --name Caja") << false << A::start << none << none
            << none << false << false;
        QTest::newRow("pair with a url that is not one")
            << words("--pair tpv.example.es X9") << false << A::start << none << none << none
            << false << false;
        QTest::newRow("pair with an ftp url") << words("--pair ftp://tpv.example.es X9") << false
                                              << A::start << none << none << none << false << false;
        // The address is one that other rows accept, so the 65 characters of the code are the
        // reason for the refusal. Accepted codes here have 2 and 6.
        QTest::newRow("pair with a code too long")
            << QStringList{QStringLiteral("--pair"), QStringLiteral("http://127.0.0.61"),
                           QString(65, QLatin1Char('A'))}
            << false << A::start << none << none << none << false << false;
        // Address and code are accepted elsewhere in the table; only the name, of 101 characters,
        // can be what is refused.
        QTest::newRow("pair with a name too long")
            << QStringList{QStringLiteral("--pair"), QStringLiteral("http://127.0.0.61"),
                           QStringLiteral("X9"), QStringLiteral("--name"),
                           QString(101, QLatin1Char('n'))}
            << false << A::start << none << none << none << false << false;
        // "--unpair" alone is accepted, so it is the added "--json" that spoils the line: an
        // option that does not belong to the command is refused, not ignored.
        QTest::newRow("json without status") << words("--unpair --json") << false << A::start
                                             << none << none << none << false << false;
        QTest::newRow("name without pair") << words("--status --name Caja") << false << A::start
                                           << none << none << none << false << false;
        QTest::newRow("diagnostics without a file") << words("--diagnostics") << false << A::start
                                                    << none << none << none << false << false;
        QTest::newRow("firewall, the shared port") << words("--firewall-allow 9100") << true << A::firewallAllow
                                                   << none << none << none << false << false;
        QTest::newRow("firewall without a port") << words("--firewall-allow") << false << A::start << none << none
                                                 << none << false << false;
        // The highest TCP port is 65535. Cut to 16 bits, 70000 would become 4464 and a port nobody
        // asked for would be opened, so the number has to be checked before it is narrowed.
        QTest::newRow("firewall, a port that is not one") << words("--firewall-allow 70000") << false << A::start
                                                          << none << none << none << false << false;
        // Qt's number conversions give 0 for a word, so the failure has to be noticed rather than
        // taken as port 0.
        QTest::newRow("firewall, a word for a port") << words("--firewall-allow todos") << false << A::start << none
                                                     << none << none << false << false;
    }
    void parses() {
        QFETCH(QStringList, arguments);
        QFETCH(bool, accepted);
        QFETCH(CommandLine::Action, action);
        QFETCH(QString, url);
        QFETCH(QString, code);
        QFETCH(QString, name);
        QFETCH(bool, json);
        QFETCH(bool, needsSession);
        const CommandLine command = CommandLine::parse(arguments);
        // An empty error is the only sign of acceptance, so each refusal has to fill it in.
        QCOMPARE(command.error.isEmpty(), accepted);
        if (!accepted) {
            // Code that asks just these two questions must do nothing for a refused line, whatever
            // action it was left with.
            QVERIFY(!command.needsSession() && !command.startsAgent());
            return;
        }
        QCOMPARE(command.action, action);
        QCOMPARE(command.serverUrl, url);
        QCOMPARE(command.code, code);
        // The computer's name is known only when the test runs, so the row carries a mark that is
        // replaced here.
        QCOMPARE(command.agentName,
                 name == QLatin1String("<host>") ? QSysInfo::machineHostName() : name);
        QCOMPARE(command.json, json);
        QCOMPARE(command.needsSession(), needsSession);
        // Worked out from the action instead of a column: these three lead to a running agent, and
        // the others, such as status or version, must not start one.
        QCOMPARE(command.startsAgent(), action == CommandLine::Action::start ||
                                            action == CommandLine::Action::show ||
                                            action == CommandLine::Action::background);
        // What the running agent is sent parses back to the same command.
        QCOMPARE(CommandLine::parse(command.toArguments()), command);
    }

    // The table shows only that a port is accepted; here its value is read, and toArguments must
    // write it back as the same decimal text, 9101.
    void firewallCarriesItsPort() {
        const CommandLine command = CommandLine::parse({QStringLiteral("--firewall-allow"), QStringLiteral("9101")});
        QCOMPARE(command.port, 9101);
        QCOMPARE(command.toArguments(), (QStringList{QStringLiteral("--firewall-allow"), QStringLiteral("9101")}));
    }

    // The running agent has another working directory: the file is made
    // absolute where the command was typed.
    void diagnosticsFileIsAbsolute() {
        const CommandLine command =
            CommandLine::parse({QStringLiteral("--diagnostics"), QStringLiteral("out/d.zip")});
        QCOMPARE(command.action, CommandLine::Action::diagnostics);
        // Typed in /home/caja, for example, "out/d.zip" has to become /home/caja/out/d.zip.
        QCOMPARE(command.file, QDir::current().absoluteFilePath(QStringLiteral("out/d.zip")));
        // The second parse finds a path that is already absolute and must leave it as it is, or
        // the two commands would differ.
        QCOMPARE(CommandLine::parse(command.toArguments()), command);
    }
};

QTEST_GUILESS_MAIN(TestCommandLineParsing)
#include "tst_command_line.moc"
