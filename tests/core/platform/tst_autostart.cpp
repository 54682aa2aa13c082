/*
 * Tests whether a program starts at login, and the switch that turns this on or off, through
 * desktop entry files in a throwaway folder tree. The tests that touch files build their own
 * Scratch, whose AutostartPlaces are handed to startsAtLogin and setStartsAtLogin in place of the
 * real folders. Bare program names are looked up through PATH, which some tests replace and
 * cleanup() puts back. The last test takes the places from environment variables instead, and
 * saves and restores those itself.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "core/platform/autostart.h"

using namespace vireo;

namespace {

namespace fs = std::filesystem;

// A scratch home: the program, a link to it, a folder on the search path
// that holds it by its bare name, another program, the user's autostart
// folder and two system folders (the first one wins).
struct Scratch {
    // Declared first because members are initialised in order and the paths below are built from
    // it. The tree is deleted together with the Scratch.
    QTemporaryDir dir;
    fs::path root = fs::path(dir.path().toStdString());
    fs::path program = root / "opt" / "vireo-agent";
    fs::path link = root / "links" / "vireo-agent";
    fs::path searchDir = root / "bin";
    fs::path other = root / "opt" / "otro-programa";
    // These folders are not created here: write() makes them when there is an entry to put in, so
    // a state without an entry has no folder either.
    AutostartPlaces places{root / "config" / "autostart", {root / "xdg1" / "autostart", root / "xdg2" / "autostart"}};

    Scratch() {
        makeProgram(program);
        makeProgram(other);
        fs::create_directories(link.parent_path());
        // The links give the same program a second path and a bare name, so a match has to follow
        // links rather than compare path text.
        fs::create_symlink(program, link);
        fs::create_directories(searchDir);
        fs::create_symlink(program, searchDir / "vireo-agent");
    }
    static void makeProgram(const fs::path& path) {
        fs::create_directories(path.parent_path());
        QFile file(QString::fromStdString(path.string()));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n");
        file.close();
        // The execute bit lets the script stand for an installed program.
        fs::permissions(path, fs::perms::owner_all);
    }
    fs::path userEntry() const { return places.userDir / "vireo-agent.desktop"; }
    // Writes an entry with {program}, {link}, {other} put in; an empty text
    // writes nothing.
    void write(const fs::path& folder, QString text) const {
        if (text.isEmpty()) return;
        // The rows are built before a Scratch exists and cannot know its random path, so they
        // carry placeholders that are filled in here.
        text.replace(QStringLiteral("{program}"), QString::fromStdString(program.string()))
            .replace(QStringLiteral("{link}"), QString::fromStdString(link.string()))
            .replace(QStringLiteral("{other}"), QString::fromStdString(other.string()));
        fs::create_directories(folder);
        QFile file(QString::fromStdString((folder / "vireo-agent.desktop").string()));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
    }
    // A missing file reads as empty text, which is how the tests recognise that there is no entry.
    QString read(const fs::path& file) const {
        QFile in(QString::fromStdString(file.string()));
        return in.open(QIODevice::ReadOnly) ? QString::fromUtf8(in.readAll()) : QString();
    }
};

// The lines land inside the [Desktop Entry] group; each needs its own line end.
QString entry(const char* lines) {
    return QStringLiteral("[Desktop Entry]\nType=Application\nName=Vireo\n") + QString::fromUtf8(lines);
}

// What the user's folder holds after a switch.
enum class UserEntry { none, runsProgram, hidden };

}  // namespace

// Test data columns keep their values in a QVariant, which needs the type known to Qt. The macro
// belongs at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(UserEntry)

class TestAutostart final : public QObject {
    Q_OBJECT

    QByteArray m_path;

private Q_SLOTS:
    void initTestCase() { m_path = qgetenv("PATH"); }
    // Qt Test runs this after every row, passed or failed, so a replaced PATH does not leak into
    // the next one.
    void cleanup() { qputenv("PATH", m_path); }

    // The entry that applies: the user's, else the first system folder's.
    void readsTheEntryThatApplies_data() {
        // An empty text in any of the three columns means that folder has no entry.
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("first");   // the first system folder's entry
        QTest::addColumn<QString>("second");  // the second's
        QTest::addColumn<bool>("starts");
        const QString none;
        const QString runs = entry("Exec=\"{program}\" --background\n");
        QTest::newRow("no entry anywhere") << none << none << none << false;
        QTest::newRow("the user's runs it") << runs << none << none << true;
        QTest::newRow("unquoted path") << entry("Exec={program} --background\n") << none << none << true;
        QTest::newRow("through a link") << entry("Exec={link} --background\n") << none << none << true;
        QTest::newRow("another program") << entry("Exec=\"{other}\" --background\n") << none << none << false;
        QTest::newRow("a program that is gone")
            << entry("Exec=/nonexistent/vireo-agent --background\n") << none << none << false;
        QTest::newRow("no Exec") << entry("") << none << none << false;
        // An Exec line counts only in the [Desktop Entry] group; here it belongs to an action, so
        // the entry has nothing to run.
        QTest::newRow("Exec in another group")
            << QStringLiteral("[Desktop Action x]\nExec={program}\n[Desktop Entry]\nType=Application\n") << none << none
            << false;
        QTest::newRow("the package's, by bare name on the search path")
            << none << entry("Exec=vireo-agent --background\n") << none << true;
        QTest::newRow("a bare name not on the search path")
            << none << entry("Exec=otro-programa --background\n") << none << false;
        // The user's entry has no Exec at all, yet it still masks the system entry of the same
        // file name.
        QTest::newRow("the user's hides the package's")
            << entry("Hidden=true\n") << entry("Exec=vireo-agent --background\n") << none << false;
        QTest::newRow("the user's replaces the package's")
            << runs << entry("Exec=\"{other}\" --background\n") << none << true;
        QTest::newRow("a hidden system entry") << none << entry("Exec=vireo-agent\nHidden=true\n") << none << false;
        QTest::newRow("switched off for GNOME")
            << entry("Exec={program}\nX-GNOME-Autostart-enabled=false\n") << none << none << false;
        QTest::newRow("the second system folder") << none << none << entry("Exec=vireo-agent\n") << true;
        // The search ends at the first folder that has an entry, not at the first entry that runs
        // the program: xdg1 names the other program, so xdg2, which would give true, does not
        // count.
        QTest::newRow("the first system folder wins")
            << none << entry("Exec={other}\n") << entry("Exec=vireo-agent\n") << false;
    }
    void readsTheEntryThatApplies() {
        QFETCH(QString, user);
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(bool, starts);
        Scratch s;
        // The scratch folder comes first so that an installed vireo-agent cannot be found instead.
        // For the package's row, the bare name leads to bin/vireo-agent, and that link to
        // opt/vireo-agent, which is s.program, hence true.
        qputenv("PATH", QByteArray::fromStdString(s.searchDir.string()) + ":/usr/bin:/bin");
        s.write(s.places.userDir, user);
        s.write(s.places.systemDirs[0], first);
        s.write(s.places.systemDirs[1], second);
        QCOMPARE(startsAtLogin(s.program, s.places), starts);
    }

    // Switching from a state (an entry of ours in the user's folder or not,
    // the package's entry in the system's or not): what the user's folder
    // holds afterwards, and whether logging in starts the program.
    void switchingWritesTheUserEntry_data() {
        QTest::addColumn<bool>("wasOn");
        QTest::addColumn<bool>("packageEntry");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<UserEntry>("written");
        QTest::addColumn<bool>("starts");
        QTest::newRow("on") << false << false << true << UserEntry::runsProgram << true;
        QTest::newRow("on again") << true << false << true << UserEntry::runsProgram << true;
        QTest::newRow("off removes ours") << true << false << false << UserEntry::none << false;
        QTest::newRow("off with nothing there") << false << false << false << UserEntry::none << false;
        // With a package entry present, having no user file would still start the program, so
        // switching off has to leave a file that says Hidden=true.
        QTest::newRow("off over the package's entry hides it") << false << true << false << UserEntry::hidden << false;
        QTest::newRow("off after on, over the package's") << true << true << false << UserEntry::hidden << false;
        QTest::newRow("on over the package's") << false << true << true << UserEntry::runsProgram << true;
    }
    void switchingWritesTheUserEntry() {
        QFETCH(bool, wasOn);
        QFETCH(bool, packageEntry);
        QFETCH(bool, enabled);
        QFETCH(UserEntry, written);
        QFETCH(bool, starts);
        Scratch s;
        qputenv("PATH", QByteArray::fromStdString(s.searchDir.string()));
        const QString package = packageEntry ? entry("Exec=vireo-agent --background\n") : QString();
        s.write(s.places.systemDirs[0], package);
        // The earlier state is made by the same function under test, so the switch meets a file
        // exactly as it writes one. An empty string means success.
        if (wasOn) QCOMPARE(setStartsAtLogin(s.program, true, s.places), std::string());

        QCOMPARE(setStartsAtLogin(s.program, enabled, s.places), std::string());
        const QString user = s.read(s.userEntry());
        // The three checks together tell the states apart: each must hold for its own value of
        // written and fail for the other two. A hidden entry, for example, is not empty, has the
        // Hidden line and lacks this Exec line.
        QCOMPARE(user.isEmpty(), written == UserEntry::none);
        QCOMPARE(user.contains(QStringLiteral("\nHidden=true\n")), written == UserEntry::hidden);
        const QString exec =
            QStringLiteral("\nExec=\"%1\" --background\n").arg(QString::fromStdString(s.program.string()));
        QCOMPARE(user.contains(exec), written == UserEntry::runsProgram);
        QCOMPARE(startsAtLogin(s.program, s.places), starts);
        // Only the user's own folder is ever written.
        QCOMPARE(s.read(s.places.systemDirs[0] / "vireo-agent.desktop"), package);
    }

    // Program paths with what the desktop entry and Exec rules escape.
    void anyProgramPathReadsBack_data() {
        // The name is relative to the scratch opt folder, and %1 in the expected line stands for
        // that folder.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("execLine");  // as written in the file
        QTest::newRow("plain") << QStringLiteral("vireo-agent")
                               << QStringLiteral("Exec=\"%1/vireo-agent\" --background");
        QTest::newRow("spaces") << QStringLiteral("Mi Agente/vireo agent")
                                << QStringLiteral("Exec=\"%1/Mi Agente/vireo agent\" --background");
        // Two layers of escaping apply. Exec quoting puts a backslash before each of the four
        // characters, then the desktop entry's string rules double every backslash. So a quote
        // ends up with two backslashes before it, and a single backslash becomes four.
        QTest::newRow("quote, dollar, backquote, backslash")
            << QStringLiteral("a\"b$c`d\\e")
            << QStringLiteral("Exec=\"%1/a\\\\\"b\\\\$c\\\\`d\\\\\\\\e\" --background");
        // A percent sign starts a field code in Exec, so a literal one is doubled. QString::arg
        // leaves the pair alone because no digit follows it.
        QTest::newRow("percent") << QStringLiteral("100%/vireo-agent")
                                 << QStringLiteral("Exec=\"%1/100%%/vireo-agent\" --background");
    }
    void anyProgramPathReadsBack() {
        QFETCH(QString, name);
        QFETCH(QString, execLine);
        Scratch s;
        const fs::path program = s.root / "opt" / name.toStdString();
        Scratch::makeProgram(program);
        QCOMPARE(setStartsAtLogin(program, true, s.places), std::string());
        const QString root = QString::fromStdString((s.root / "opt").string());
        // The added line end makes sure nothing follows --background.
        QVERIFY2(s.read(s.userEntry()).contains(execLine.arg(root) + QLatin1Char('\n')),
                 qPrintable(s.read(s.userEntry())));
        // Reading has to undo both layers of escaping to arrive at the same file; the other
        // program guards against a match that accepts anything.
        QVERIFY(startsAtLogin(program, s.places));
        QVERIFY(!startsAtLogin(s.other, s.places));
    }

    void aFolderThatCannotBeMadeIsReported() {
        Scratch s;
        // A file where the user's configuration folder should be.
        QFile blocker(QString::fromStdString(s.places.userDir.parent_path().string()));
        // Scratch leaves root/config uncreated, so a plain file can take its name. A folder cannot
        // be made beneath a file whatever the user's rights, so this also fails when the tests run
        // as root.
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const std::string failure = setStartsAtLogin(s.program, true, s.places);
        // The message has to name the folder, which also proves that it is not empty, the sign of
        // success.
        QVERIFY2(failure.find(s.places.userDir.string()) != std::string::npos, failure.c_str());
        QVERIFY(!startsAtLogin(s.program, s.places));
    }

    void placesComeFromTheEnvironment_data() {
        QTest::addColumn<QByteArray>("configHome");  // empty: unset
        QTest::addColumn<QByteArray>("configDirs");
        QTest::addColumn<QString>("userDir");
        QTest::addColumn<QStringList>("systemDirs");
        QTest::newRow("defaults") << QByteArray() << QByteArray() << QStringLiteral("/home/caja/.config/autostart")
                                  << QStringList{QStringLiteral("/etc/xdg/autostart")};
        QTest::newRow("set") << QByteArray("/srv/conf") << QByteArray("/opt/xdg:/etc/xdg")
                             << QStringLiteral("/srv/conf/autostart")
                             << QStringList{QStringLiteral("/opt/xdg/autostart"), QStringLiteral("/etc/xdg/autostart")};
        // The list splits at the colons into "xdg", an empty part and "/opt/xdg", and only the
        // absolute one stays. The relative config home falls back to the default under HOME.
        QTest::newRow("relative ones are ignored")
            << QByteArray("conf") << QByteArray("xdg::/opt/xdg") << QStringLiteral("/home/caja/.config/autostart")
            << QStringList{QStringLiteral("/opt/xdg/autostart")};
    }
    void placesComeFromTheEnvironment() {
        QFETCH(QByteArray, configHome);
        QFETCH(QByteArray, configDirs);
        QFETCH(QString, userDir);
        QFETCH(QStringList, systemDirs);
        const QByteArray home = qgetenv("HOME");
        const QByteArray savedHome = qgetenv("XDG_CONFIG_HOME");
        const QByteArray savedDirs = qgetenv("XDG_CONFIG_DIRS");
        qputenv("HOME", "/home/caja");
        // An empty column removes the variable rather than setting it to empty text, so the
        // defaults row tests a variable that is really absent.
        configHome.isEmpty() ? qunsetenv("XDG_CONFIG_HOME") : qputenv("XDG_CONFIG_HOME", configHome);
        configDirs.isEmpty() ? qunsetenv("XDG_CONFIG_DIRS") : qputenv("XDG_CONFIG_DIRS", configDirs);
        const AutostartPlaces places = AutostartPlaces::ofThisSession();
        // The environment is restored before the first comparison, because a failing QCOMPARE
        // returns at once and would leave the changed values for whatever runs next.
        qputenv("HOME", home);
        savedHome.isEmpty() ? qunsetenv("XDG_CONFIG_HOME") : qputenv("XDG_CONFIG_HOME", savedHome);
        savedDirs.isEmpty() ? qunsetenv("XDG_CONFIG_DIRS") : qputenv("XDG_CONFIG_DIRS", savedDirs);
        QCOMPARE(QString::fromStdString(places.userDir.string()), userDir);
        QStringList system;
        for (const fs::path& dir : places.systemDirs) system << QString::fromStdString(dir.string());
        // Comparing the lists also checks their order, which decides the folder that wins.
        QCOMPARE(system, systemDirs);
    }
};

// Runs on a QCoreApplication, so the tests need no display.
QTEST_GUILESS_MAIN(TestAutostart)
#include "tst_autostart.moc"
