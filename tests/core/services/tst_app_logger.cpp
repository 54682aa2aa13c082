/*
 * Checks the file logger through what it leaves on disk: line format and order, the choice of the
 * daily file, escaping, permissions, purging and behaviour when the directory cannot be used. Most
 * tests pass a clock of their own, so timestamps and file names are known beforehand. Info and
 * warning lines are not awaited, so tests poll the file for them, while error() and purgeOld() are
 * awaited and their effects are checked at once.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "support/await.h"
#include "core/network/api_exception.h"
#include "core/services/app_logger.h"
#include "core/services/error_reporter.h"

using namespace vireo;

namespace {

// A file that cannot be opened yields an empty list, which lets callers poll before the logger has
// created it. A carriage return anywhere replaces the content with one marker line, so comparisons
// of the text fail. The newline that ends the last entry is not counted as a line: "a\nb\n" splits
// into a, b and an empty string, and the empty one is dropped.
QStringList linesOf(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QString text = QString::fromUtf8(file.readAll());
    if (text.contains(QLatin1Char('\r'))) return {QStringLiteral("carriage return found")};
    QStringList lines = text.split(QLatin1Char('\n'));
    if (lines.last().isEmpty()) lines.removeLast();
    return lines;
}

// The texts carry no zone, so they are read as local time and keep their milliseconds.
QDateTime local(const QString& text) { return QDateTime::fromString(text, Qt::ISODateWithMs); }

}  // namespace

class TestAppLogger final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void linesInCallOrderWithFormat() {
        QTemporaryDir dir;
        // Neither "support" nor "logs" exists yet, so the logger has to create both levels.
        const QString logs = dir.filePath(QStringLiteral("support/logs"));
        AppLogger logger(logs, [] { return local(QStringLiteral("2026-03-05T07:08:09.045")); });
        logger.info(QStringLiteral("JobRunner"), QStringLiteral("primera"));
        logger.warn(QStringLiteral("SessionController"), QStringLiteral("segunda"));
        logger.info(QStringLiteral("JobRunner"), QStringLiteral("tercera con ñ"));
        const QString file = logs + QStringLiteral("/agent-2026-03-05.log");
        // Waits for the third line before comparing, because info() and warn() return before their
        // lines are known to be on disk.
        QTRY_COMPARE(linesOf(file).size(), 3);
        QCOMPARE(linesOf(file),
                 QStringList({QStringLiteral("2026-03-05T07:08:09.045 [INFO] JobRunner: primera"),
                              QStringLiteral("2026-03-05T07:08:09.045 [WARN] SessionController: segunda"),
                              QStringLiteral("2026-03-05T07:08:09.045 [INFO] JobRunner: tercera con ñ")}));
    }

    void lineGoesToTheDayItIsWrittenOn() {
        QTemporaryDir dir;
        QList<QDateTime> moments{local(QStringLiteral("2026-12-31T23:59:59.999")),
                                 local(QStringLiteral("2027-01-01T00:00:00.001"))};
        // The clock hands out the first moment once and then repeats the last one, so further
        // calls cannot empty the list. The first line is thus stamped just before midnight and the
        // second just after it.
        AppLogger logger(dir.path(), [&] { return moments.size() > 1 ? moments.takeFirst() : moments.first(); });
        logger.info(QStringLiteral("T"), QStringLiteral("antes"));
        logger.info(QStringLiteral("T"), QStringLiteral("después"));
        // Lines are written in call order, so once the second one is in the new day's file, the
        // first is already in the old one and needs no polling.
        QTRY_COMPARE(linesOf(dir.filePath(QStringLiteral("agent-2027-01-01.log"))).size(), 1);
        QCOMPARE(linesOf(dir.filePath(QStringLiteral("agent-2026-12-31.log"))),
                 QStringList{QStringLiteral("2026-12-31T23:59:59.999 [INFO] T: antes")});
        // Month and day are padded to two digits: 9 January gives 01-09.
        QCOMPARE(AppLogger::fileNameFor(QDate(2027, 1, 9)), QStringLiteral("agent-2027-01-09.log"));
    }

    void errorWaitsForItsLineAndAddsTheErrorText() {
        QTemporaryDir dir;
        // The empty DSN keeps the reporter from sending, yet it still collects breadcrumbs.
        ErrorReporter reporter(QString(), QStringLiteral("1.0.0"));
        AppLogger logger(dir.path());
        logger.setReporter(&reporter);
        logger.info(QStringLiteral("JobRunner"), QStringLiteral("antes"));
        // The first nullopt shows up in the log line as "ApiException(null)".
        const ApiException failure(QStringLiteral("No se pudo contactar con el TPV."), std::nullopt, true,
                                   std::nullopt, std::nullopt);
        test::await(logger.error(QStringLiteral("JobRunner"), QStringLiteral("fallo en tick de poll"),
                                    ErrorInfo::from(std::make_exception_ptr(failure))));
        // Already on disk when error() returns: no waiting here.
        const QStringList lines =
            linesOf(dir.filePath(AppLogger::fileNameFor(QDate::currentDate())));
        QCOMPARE(lines.size(), 2);
        // Only the end of the line is compared, since this logger runs on the real clock and its
        // timestamp is not known.
        QVERIFY2(lines[1].endsWith(QStringLiteral(
                     " [ERROR] JobRunner: fallo en tick de poll: ApiException(null): No se pudo contactar con el TPV.")),
                 qPrintable(lines[1]));
        // Info and warning lines are breadcrumbs; errors are not.
        QCOMPARE(reporter.breadcrumbs().size(), size_t(1));
        QCOMPARE(reporter.breadcrumbs().front().category, QStringLiteral("JobRunner"));
        QCOMPARE(reporter.breadcrumbs().front().level, QStringLiteral("info"));
    }

    // Texts from outside (a server message, a job id) cannot split or forge
    // entries: one entry stays one line.
    void controlCharactersAreEscaped_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("written");
        // The message holds a real line feed followed by text shaped like an entry. The expected
        // text has a backslash and an n in its place, so the forged part stays inside the same
        // line.
        QTest::newRow("line feed forging an entry")
            << QStringLiteral("job x\n2026-01-01T00:00:00.000 [ERROR] JobRunner: falso")
            << QStringLiteral("job x\\n2026-01-01T00:00:00.000 [ERROR] JobRunner: falso");
        QTest::newRow("carriage return and tab") << QStringLiteral("a\r\tb") << QStringLiteral("a\\r\\tb");
        // Characters without a short escape become \x{...} with their code in hexadecimal. U+2028
        // is covered too, because it is a line separator although it is not an ASCII control.
        QTest::newRow("other controls") << QStringLiteral("a") + QChar(0x1b) + QStringLiteral("[2Jb") + QChar(0x2028)
                                        << QStringLiteral("a\\x{1b}[2Jb\\x{2028}");
        QTest::newRow("accents stay") << QStringLiteral("impresión ñ €") << QStringLiteral("impresión ñ €");
    }
    void controlCharactersAreEscaped() {
        QFETCH(QString, message);
        QFETCH(QString, written);
        QTemporaryDir dir;
        AppLogger logger(dir.path(), [] { return local(QStringLiteral("2026-03-05T07:08:09.045")); });
        logger.warn(QStringLiteral("JobRunner"), message);
        const QString file = dir.filePath(QStringLiteral("agent-2026-03-05.log"));
        QTRY_COMPARE(linesOf(file).size(), 1);
        QCOMPARE(linesOf(file).first(), QStringLiteral("2026-03-05T07:08:09.045 [WARN] JobRunner: ") + written);
    }

#ifndef Q_OS_WIN  // there the logs are in the user's profile, which only the user may open
    void filesAreTheUsersAlone() {
        QTemporaryDir dir;
        const QString logs = dir.filePath(QStringLiteral("logs"));
        AppLogger logger(logs, [] { return local(QStringLiteral("2026-03-05T07:08:09.045")); });
        logger.info(QStringLiteral("JobRunner"), QStringLiteral("hola"));
        const QString file = logs + QStringLiteral("/agent-2026-03-05.log");
        QTRY_VERIFY(QFile::exists(file));
        // Owner, group and others (the 0x0700 bits describe whoever asks).
        QCOMPARE(QFile::permissions(logs) & 0x7077, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(QFile::permissions(file) & 0x7077, QFile::ReadOwner | QFile::WriteOwner);
    }
#endif

    // Age is taken from the modification time and not from the date in the name, and the name does
    // not protect a file: notas.txt goes at 15 days like the log of that age, while the one of 13
    // days stays. Subdirectories are not entered, so even a 400-day-old log in "old" survives.
    void purgeByModificationTime() {
        QTemporaryDir dir;
        const QDateTime now = local(QStringLiteral("2026-12-15T12:00:00.000"));
        AppLogger logger(dir.path(), [&] { return now; });
        struct Aged {
            QString name;
            int days;
            bool kept;
        };
        const QList<Aged> files{{QStringLiteral("agent-2026-11-30.log"), 15, false},
                                {QStringLiteral("agent-2026-12-02.log"), 13, true},
                                {QStringLiteral("notas.txt"), 15, false},
                                {QStringLiteral("agent-2026-12-15.log"), 0, true}};
        for (const Aged& f : files) {
            QFile file(dir.filePath(f.name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("x\n");
            // Flushed before the time is set, as a buffered write reaching the disk later would
            // make the file look new again.
            QVERIFY(file.flush());
            QVERIFY(file.setFileTime(now.addDays(-f.days), QFileDevice::FileModificationTime));
        }
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("old")));
        QFile nested(dir.filePath(QStringLiteral("old/agent-2020-01-01.log")));
        QVERIFY(nested.open(QIODevice::WriteOnly));
        QVERIFY(nested.setFileTime(now.addDays(-400), QFileDevice::FileModificationTime));

        // Closed before the purge, so the file does not survive merely because it is open, which
        // on Windows would block its deletion.
        nested.close();
        test::await(logger.purgeOld());
        for (const Aged& f : files) QVERIFY2(QFile::exists(dir.filePath(f.name)) == f.kept, qPrintable(f.name));
        QVERIFY(nested.exists());
    }

    // A plain file takes the place of the log directory, so the directory cannot be created and no
    // line can be written. The logger must neither throw nor stall, and must leave that file as it
    // was.
    void unwritableDirectoryLosesLinesQuietly() {
        QTemporaryDir dir;
        const QString blocked = dir.filePath(QStringLiteral("logs"));
        QFile file(blocked);  // a file where the directory should be
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        AppLogger logger(blocked);
        logger.info(QStringLiteral("T"), QStringLiteral("perdida"));
        // error() returning proves the chain went past the failed lines.
        test::await(logger.error(QStringLiteral("T"), QStringLiteral("también"),
                                    ErrorInfo::fromMessage(QStringLiteral("E"), QStringLiteral("x"))));
        QCOMPARE(QFileInfo(blocked).size(), 0);
        QVERIFY(QFileInfo(blocked).isFile());
    }
};

QTEST_GUILESS_MAIN(TestAppLogger)
#include "tst_app_logger.moc"
