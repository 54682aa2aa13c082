#include <QCoreApplication>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <stdexcept>

#include "app/update_controller.h"
#include "core/services/app_logger.h"
#include "core/services/job_runner.h"
#include "core/utils/latch.h"
#include "support/await.h"
#include "support/scripted_update_checker.h"
#include "support/sim_fixture.h"

using namespace vireo;

namespace {

using ScriptedChecker = test::ScriptedUpdateChecker;

UpdateInfo offered(const QString& version) { return test::offeredUpdate(version); }

struct Rig {
    QTemporaryDir logs;
    AppLogger logger{logs.path()};
    ScriptedChecker* checker = new ScriptedChecker;
    std::shared_ptr<JobCycleGate> jobCycles = std::make_shared<JobCycleGate>();
    QTemporaryDir data;
    UpdateRecordStore record{data.path()};
    std::unique_ptr<UpdateController> owned =
        std::make_unique<UpdateController>(std::unique_ptr<UpdateChecker>(checker), logger, jobCycles, &record);
    UpdateController& controller = *owned;

    bool recorded() const { return QFile::exists(data.filePath(QStringLiteral("update_started.json"))); }

    QStringList lines() const { return test::logLines(logs.path()); }
    // Compares the end of a line, so whatever stands before the level does not matter. The log is
    // read again on each call, which lets QTRY_VERIFY wait until a line is written.
    bool logged(const QString& text) const {
        for (const QString& line : lines()) {
            if (line.endsWith(text)) return true;
        }
        return false;
    }
};

// Starts a piece of the controller's work that then waits on the update
// server double.
using Start = QCoro::Task<void> (*)(Rig&);

QCoro::Task<void> startCheck(Rig& rig) {
    rig.checker->checkHeld = std::make_shared<Latch>();
    return rig.controller.check();
}

// The manual check's answer is what the caller gets: none once the
// controller has gone.
QCoro::Task<void> manualCheckAnswersNothing(QCoro::Task<std::optional<UpdateInfo>> checking) {
    const std::optional<UpdateInfo> found = co_await std::move(checking);
    if (found) throw std::logic_error("an update found for a controller that is gone");
}

QCoro::Task<void> startManualCheck(Rig& rig) {
    rig.checker->checkHeld = std::make_shared<Latch>();
    return manualCheckAnswersNothing(rig.controller.checkManually());
}

QCoro::Task<void> startInstall(Rig& rig) {
    rig.checker->check = ScriptedChecker::Outcome::found;
    test::await(rig.controller.check());
    rig.checker->hold = true;
    return rig.controller.installNow();
}

// How the server double answers at last (the installation reports some
// progress first).
using Answer = void (*)(ScriptedChecker&);

void findUpdate(ScriptedChecker& checker) {
    checker.check = ScriptedChecker::Outcome::found;
    checker.checkHeld->fire();
}

void failCheck(ScriptedChecker& checker) {
    checker.check = ScriptedChecker::Outcome::fails;
    checker.checkHeld->fire();
}

void declineElevation(ScriptedChecker& checker) {
    checker.report(0.7);
    checker.release(ScriptedChecker::Outcome::elevationDeclined);
}

void letTheInstallerStart(ScriptedChecker& checker) {
    checker.report(0.7);
    checker.release(ScriptedChecker::Outcome::nothing);
}

}  // namespace

Q_DECLARE_METATYPE(Start)
Q_DECLARE_METATYPE(Answer)

class TestUpdateController final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void automaticCheck() {
        Rig rig;
        rig.checker->check = ScriptedChecker::Outcome::nothing;
        test::await(rig.controller.check());
        QVERIFY(!rig.controller.state().available);

        rig.checker->check = ScriptedChecker::Outcome::found;
        test::await(rig.controller.check());
        QCOMPARE(rig.controller.state().available, offered(QStringLiteral("1.5.0")));
        QTRY_VERIFY(rig.logged(QStringLiteral("[INFO] UpdateController: actualización disponible: v1.5.0")));

        // A failure is logged and changes nothing; nothing newer neither.
        rig.checker->check = ScriptedChecker::Outcome::fails;
        // The failure does not reach the caller here: check() ends normally, whereas
        // checkManually() throws.
        test::await(rig.controller.check());
        rig.checker->check = ScriptedChecker::Outcome::nothing;
        test::await(rig.controller.check());
        QCOMPARE(rig.controller.state().available, offered(QStringLiteral("1.5.0")));
        QTRY_VERIFY(rig.logged(QStringLiteral("[WARN] UpdateController: chequeo de actualización (automático) falló: "
                                              "el servidor de actualizaciones respondió HTTP 503")));
        // Four checks leave two lines, one for the update found and one for the failure. The two
        // that found nothing add none.
        QCOMPARE(rig.lines().size(), 2);
    }

    // The controller goes while the update server has not answered; when the
    // answer comes nothing runs on the controller. What must not be lost
    // still happens: the installation's failure is logged, its record
    // forgotten and printing goes on; an installer that starts is recorded.
    void goesWhileTheServerAnswers_data() {
        QTest::addColumn<Start>("start");
        QTest::addColumn<Answer>("answer");
        QTest::addColumn<QStringList>("lines");   // the whole log, by the end of each line
        QTest::addColumn<bool>("printingGoesOn");
        QTest::addColumn<bool>("recorded");
        const QString found = QStringLiteral("[INFO] UpdateController: actualización disponible: v1.5.0");
        QTest::newRow("automatic check, finds") << &startCheck << &findUpdate << QStringList() << true << false;
        QTest::newRow("automatic check, fails") << &startCheck << &failCheck << QStringList() << true << false;
        QTest::newRow("manual check, finds") << &startManualCheck << &findUpdate << QStringList() << true << false;
        QTest::newRow("installation, elevation declined")
            << &startInstall << &declineElevation
            << QStringList{found, QStringLiteral("[WARN] UpdateController: instalación de v1.5.0 bloqueada: no se "
                                                 "concedieron los permisos que pide el instalador")}
            << true << false;
        QTest::newRow("installation, installer started")
            << &startInstall << &letTheInstallerStart << QStringList{found} << false << true;
    }
    void goesWhileTheServerAnswers() {
        QFETCH(Start, start);
        QFETCH(Answer, answer);
        QFETCH(QStringList, lines);
        QFETCH(bool, printingGoesOn);
        QFETCH(bool, recorded);
        Rig rig;
        QCoro::Task<void> work = start(rig);
        QTest::qWait(20);  // the work is waiting on the server
        // The checker is the work's as much as the controller's: it answers
        // after the controller's end.
        ScriptedChecker& checker = *rig.checker;
        rig.owned.reset();
        answer(checker);
        test::await(std::move(work));
        QTRY_COMPARE(rig.lines().size(), lines.size());
        QTest::qWait(50);
        const QStringList written = rig.lines();
        QCOMPARE(written.size(), lines.size());
        for (qsizetype i = 0; i < lines.size(); ++i) QVERIFY2(written[i].endsWith(lines[i]), qPrintable(written[i]));
        QCOMPARE(rig.jobCycles->tryEnter(), printingGoesOn);
        QCOMPARE(rig.recorded(), recorded);
    }

    void manualCheck() {
        Rig rig;
        rig.checker->check = ScriptedChecker::Outcome::fails;
        QVERIFY_THROWS_EXCEPTION(UpdateError, test::await(rig.controller.checkManually()));
        rig.checker->check = ScriptedChecker::Outcome::found;
        // Set up after the failed check, so the single change counted belongs to the update found.
        QSignalSpy changes(&rig.controller, &UpdateController::stateChanged);
        QCOMPARE(test::await(rig.controller.checkManually()), offered(QStringLiteral("1.5.0")));
        QCOMPARE(rig.controller.state().available, offered(QStringLiteral("1.5.0")));
        QCOMPARE(changes.size(), 1);
        rig.checker->check = ScriptedChecker::Outcome::nothing;
        // The caller gets an empty result, while the offer found earlier stays in the state.
        QVERIFY(!test::await(rig.controller.checkManually()));
        QCOMPARE(rig.controller.state().available, offered(QStringLiteral("1.5.0")));
        // The manual check logs nothing, not even its failure.
        QTest::qWait(100);
        // The pause gives a line time to be written; an immediate look could find the log empty
        // too early.
        QCOMPARE(rig.lines(), QStringList());
    }

    void install_data() {
        QTest::addColumn<int>("outcome");
        QTest::addColumn<int>("error");  // -1: none
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("started");  // installers started
        QTest::newRow("returns") << int(ScriptedChecker::Outcome::nothing) << -1 << QString() << 1;
        QTest::newRow("digest mismatch")
            << int(ScriptedChecker::Outcome::verificationFails) << int(UpdateInstallError::verification)
            << "[WARN] UpdateController: verificación sha256 falló para v1.5.0 — descarga descartada" << 0;
        QTest::newRow("download failure")
            << int(ScriptedChecker::Outcome::fails) << int(UpdateInstallError::other)
            << "[WARN] UpdateController: fallo al instalar actualización v1.5.0: no se pudo escribir el instalador"
            << 0;
        QTest::newRow("elevation declined")
            << int(ScriptedChecker::Outcome::elevationDeclined) << int(UpdateInstallError::installBlocked)
            << "[WARN] UpdateController: instalación de v1.5.0 bloqueada: no se concedieron los permisos que pide "
               "el instalador"
            << 0;
    }
    void install() {
        QFETCH(int, outcome);
        QFETCH(int, error);
        QFETCH(QString, line);
        QFETCH(int, started);
        Rig rig;
        test::await(rig.controller.installNow());  // nothing available: nothing happens
        QVERIFY(rig.checker->installed.empty());

        rig.checker->check = ScriptedChecker::Outcome::found;
        test::await(rig.controller.check());
        rig.checker->install = ScriptedChecker::Outcome(outcome);
        rig.checker->steps = {0.25, 0.5, 1.2};
        std::vector<std::tuple<bool, double, bool>> seen;  // downloading, progress, error present
        connect(&rig.controller, &UpdateController::stateChanged, this, [&] {
            const UpdateState& s = rig.controller.state();
            seen.emplace_back(s.downloading, s.progress, s.installError.has_value());
        });
        test::await(rig.controller.installNow());

        QCOMPARE(rig.checker->installed.size(), size_t(1));
        QCOMPARE(rig.checker->installed.front(), offered(QStringLiteral("1.5.0")));
        const std::vector<std::tuple<bool, double, bool>> expected{
            {true, 0.0, false}, {true, 0.25, false}, {true, 0.5, false}, {true, 1.2, false}, {false, 1.2, error >= 0}};
        QVERIFY(seen == expected);
        const UpdateState& state = rig.controller.state();
        QVERIFY(state.available);  // a failure keeps the offer
        QCOMPARE(state.installError.has_value(), error >= 0);
        if (error >= 0) QCOMPARE(int(*state.installError), error);
        if (!line.isEmpty()) QTRY_VERIFY(rig.logged(line));
        QCOMPARE(rig.checker->started, started);
        // Only an installer that started leaves a record for the next start
        // (a declined elevation is recorded just before and forgotten).
        QCOMPARE(rig.recorded(), started == 1);
        if (started == 1) {
            const std::optional<UpdateOutcome> next = UpdateRecordStore(rig.data.path()).take(QStringLiteral("1.5.0"));
            QVERIFY(next);
            QCOMPARE(next->attempt.fromVersion, QCoreApplication::applicationVersion());
            QCOMPARE(next->attempt.toVersion, QStringLiteral("1.5.0"));
            QVERIFY(qAbs(next->attempt.startedAt.secsTo(QDateTime::currentDateTimeUtc())) < 60);
            QVERIFY(next->completed);
        }
        // Job cycles stay shut once the installer runs (the agent is ending);
        // after a failure the agent goes on printing.
        QCOMPARE(rig.jobCycles->tryEnter(), started == 0);
        if (started == 0) rig.jobCycles->leave();

        // Trying again clears the last error as it starts.
        if (error >= 0) {
            rig.checker->steps.clear();
            rig.checker->install = ScriptedChecker::Outcome::nothing;
            seen.clear();
            test::await(rig.controller.installNow());
            QVERIFY(!std::get<2>(seen.front()));
            QVERIFY(!rig.controller.state().installError);
            QCOMPARE(rig.checker->started, 1);
            QVERIFY(!rig.jobCycles->tryEnter());
        }
    }

    // The next start logs what became of the update, keeps it for the
    // screens to show and forgets the record.
    void reviewsTheLastUpdate_data() {
        QTest::addColumn<bool>("recordedBefore");
        QTest::addColumn<QString>("running");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("text");
        QTest::newRow("updated") << true << QStringLiteral("1.5.0")
                                 << "[INFO] UpdateController: actualizado a v1.5.0 (desde v1.4.2, instalador iniciado "
                                 << QStringLiteral("Actualizado a la versión 1.5.0.");
        QTest::newRow("did not complete")
            << true << QStringLiteral("1.4.2") << "[WARN] UpdateController: la actualización a v1.5.0 iniciada "
            << QStringLiteral("La actualización a la versión 1.5.0 no se completó; sigue en marcha la versión 1.4.2.");
        QTest::newRow("no update started") << false << QStringLiteral("1.5.0") << QString() << QString();
    }
    void reviewsTheLastUpdate() {
        QFETCH(bool, recordedBefore);
        QFETCH(QString, running);
        QFETCH(QString, line);
        QFETCH(QString, text);
        Rig rig;
        if (recordedBefore) {
            rig.record.recordStart({QStringLiteral("1.4.2"), QStringLiteral("1.5.0"), QDateTime::currentDateTimeUtc()});
        }
        QSignalSpy changes(&rig.controller, &UpdateController::stateChanged);
        rig.controller.reviewLastUpdate(running);
        QVERIFY(!rig.recorded());
        const std::optional<UpdateOutcome>& last = rig.controller.state().lastUpdate;
        QCOMPARE(last.has_value(), recordedBefore);
        QCOMPARE(changes.size(), recordedBefore ? 1 : 0);
        if (recordedBefore) {
            QCOMPARE(updateOutcomeText(*last), text);
            QTRY_COMPARE(rig.lines().filter(line).size(), 1);
        }
        // Told once: a second look finds nothing new, and what this run
        // knows stays for the screens.
        rig.controller.reviewLastUpdate(running);
        QCOMPARE(changes.size(), recordedBefore ? 1 : 0);
        QCOMPARE(rig.controller.state().lastUpdate.has_value(), recordedBefore);
        QTest::qWait(50);
        QCOMPARE(rig.lines().size(), recordedBefore ? 1 : 0);
    }

    // A ticket being printed is never cut by the installer: it starts once
    // that job cycle has ended, and no new job is taken in between.
    void installerWaitsForTheJobCycleInFlight() {
        Rig rig;
        rig.checker->check = ScriptedChecker::Outcome::found;
        test::await(rig.controller.check());
        QVERIFY(rig.jobCycles->tryEnter());  // a job cycle is running

        // The task is kept because it can't finish yet: it waits for the gate that the test holds,
        // and is awaited after leave().
        QCoro::Task<void> install = rig.controller.installNow();
        const QString waiting =
            QStringLiteral("[INFO] UpdateController: esperando a que termine el trabajo en curso para instalar v1.5.0");
        QTRY_VERIFY(rig.logged(waiting));
        QTest::qWait(200);
        QCOMPARE(rig.checker->started, 0);
        QVERIFY(rig.controller.state().downloading);

        rig.jobCycles->leave();
        // Tested before the event loop runs again, so the gate must have been shut while the
        // install was still waiting.
        QVERIFY(!rig.jobCycles->tryEnter());  // the next tick finds the gate shut
        test::await(std::move(install));
        QCOMPARE(rig.checker->started, 1);
        QVERIFY(!rig.controller.state().installError);
        QVERIFY(!rig.jobCycles->tryEnter());
        // The wait is announced once, however long it lasts.
        QCOMPARE(rig.lines().filter(QStringLiteral("esperando")).size(), 1);
    }
};

// No widget is used, so a QCoreApplication is enough; its event loop drives the waits.
QTEST_GUILESS_MAIN(TestUpdateController)
#include "tst_update_controller.moc"
