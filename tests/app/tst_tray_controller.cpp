#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "app/busy_controller.h"
#include "app/locale_controller.h"
#include "app/current_screen.h"
#include "app/session_controller.h"
#include "app/tray_controller.h"
#include "app/update_controller.h"
#include "core/services/app_logger.h"
#include "core/storage/credential_store.h"
#include "core/storage/job_queue_store.h"
#include "core/storage/locale_store.h"
#include "core/utils/latch.h"
#include "features/shell/root_window.h"
#include "features/shell/update_dialog.h"
#include "support/await.h"
#include "support/in_memory_secure_store.h"
#include "support/scripted_update_checker.h"
#include "support/sim_fixture.h"
#include "theme/theme.h"

using namespace vireo;
using namespace std::chrono_literals;

namespace {

// The simulator listens here, and the URL inside credentialText() names the same host. Change both
// together, or the session no longer reaches the simulator.
const std::string kHost = "127.0.0.34";

// Goes through fromJson(), so the text must stay a job which that parser accepts. savePending()
// wraps the result in a started record, and such a record is what makes quitting ask first.
HardwareJob sampleJob() {
    return HardwareJob::fromJson(Json::parse(R"({"id":"job-3","action":"print.raw","printer_id":2,"copies":1,
        "claim_token":"c-9","claim_expires_at":"2026-12-15T10:00:00.250Z","payload":{"bytes_b64":"G3AAGfo="}})"));
}

// Gives the credential in its stored form, the JSON text that a test puts into the secure store
// before open(). For the session to become ready, the token has to be one the simulator was set up
// with.
QString credentialText(const char* token) {
    const AgentCredential credential{QString::fromLatin1(token), 7, QStringLiteral("Caja"), 1,
                                     QStringLiteral("Bar Test"), QStringLiteral("http://127.0.0.34")};
    return QString::fromUtf8(json::dump(credential.toJson()));
}

// The window, the session and the tray as the application puts them together.
struct Desk {
    QTemporaryDir dir;
    AppLogger logger{dir.filePath(QStringLiteral("logs"))};
    test::InMemorySecureStore secure;
    CredentialStore credentials{secure, logger};
    JobQueueStore queue{dir.filePath(QStringLiteral("queue"))};
    BusyController busy;
    CurrentScreen current;
    test::ScriptedUpdateChecker* checker = new test::ScriptedUpdateChecker;
    UpdateController updates{std::unique_ptr<UpdateChecker>(checker), logger};
    std::unique_ptr<SessionController> session;
    std::unique_ptr<RootWindow> window;
    std::unique_ptr<TrayController> tray;
    int ended = 0;
    std::function<void()> atEnd;  // runs as the application is ended
    QStringList notified;         // "title: message" of each desktop notification

    // With `settle`, waits for the start-up reading of the credential to end;
    // with `background`, starts as at login, without showing the window.
    [[nodiscard]] bool open(bool trayAvailable = true, bool settle = true, bool background = false) {
        SessionOptions options;
        options.apiTimeouts = ApiTimeouts{2000ms, 2000ms};
        session = std::make_unique<SessionController>(credentials, logger, options);
        session->start();
        // Updates are found only when a test offers one.
        window = std::make_unique<RootWindow>(*session, busy, current,
                                              RootDesktop{.updates = &updates, .firstUpdateCheck = 1h});
        TrayController::Hooks hooks;
        hooks.confirmQuit = [w = window.get()] { return w->confirmQuit(); };
        hooks.endApplication = [this] {
            ++ended;
            if (atEnd) atEnd();
        };
        hooks.iconDirectory = dir.filePath(QStringLiteral("icons"));
        hooks.trayAvailable = trayAvailable;
        hooks.notify = [this](const QString& title, const QString& message) {
            notified << title + QStringLiteral(": ") + message;
        };
        QDir().mkpath(hooks.iconDirectory);
        tray = std::make_unique<TrayController>(*session, queue, *window, logger, hooks);
        window->setTray(tray.get());
        if (background) {
            window->startInBackground();
        } else {
            window->show();
        }
        return !settle || QTest::qWaitFor([this] { return session->state().status != SessionStatus::bootstrapping; });
    }
    // The root opens its update dialog when the update is found.
    void offerUpdate(bool mandatory) {
        // Outcome and finding are scripted before the check starts, so that it finds this version.
        checker->check = test::ScriptedUpdateChecker::Outcome::found;
        checker->finding = test::offeredUpdate(QStringLiteral("1.5.0"), mandatory);
        test::await(updates.checkManually());
    }
    void savePending() { test::await(queue.save(PendingJobRecord{sampleJob(), PendingJobStage::started})); }
    QDialog* quitDialog() const { return window->findChild<QDialog*>(QStringLiteral("quitDialog")); }

    // "Salir" chosen in the tray menu; `quitsSettled` counts the choices whose
    // handling has ended (the application ended or the operator cancelled).
    int quitsSettled = 0;
    QCoro::Task<void> chooseQuit() {
        // QCoro tasks start at once, so calling chooseQuit() already sends the request. The count
        // rises after requestQuit() has completed, so a request still waiting for an answer is not
        // counted.
        co_await tray->requestQuit();
        ++quitsSettled;
    }
    // The path where the tray is expected to write its icon, for example icons/vireo_tray_warn.ico
    // for "warn". Its bytes are compared with the resource tray_warn.ico that asset() reads.
    QString icon(const char* status) const {
        return dir.filePath(QStringLiteral("icons/vireo_tray_") + QLatin1String(status) + QStringLiteral(".ico"));
    }
};

// The tray alone over a plain window, its quit question answered by the
// test when it chooses: for a tray that goes while its quit waits.
struct Lone {
    QTemporaryDir dir;
    AppLogger logger{dir.filePath(QStringLiteral("logs"))};
    test::InMemorySecureStore secure;
    CredentialStore credentials{secure, logger};
    JobQueueStore queue{dir.filePath(QStringLiteral("queue"))};
    SessionController session{credentials, logger, SessionOptions{}};
    QWidget window;
    std::unique_ptr<TrayController> tray;
    Latch answered;
    bool quitAnyway = false;
    int asked = 0;
    int ended = 0;
    bool settled = false;

    Lone() {
        TrayController::Hooks hooks;
        // The question reads the answer once it is given, as a dialog's
        // result is read when it closes.
        hooks.confirmQuit = [this]() -> QCoro::Task<bool> {
            ++asked;
            co_await answered.wait();
            co_return quitAnyway;
        };
        hooks.endApplication = [this] { ++ended; };
        hooks.iconDirectory = dir.filePath(QStringLiteral("icons"));
        hooks.trayAvailable = false;
        tray = std::make_unique<TrayController>(session, queue, window, logger, hooks);
        window.show();
    }
    QCoro::Task<void> chooseQuit() {
        QCoro::Task<void> quitting = tray->requestQuit();
        co_await std::move(quitting);
        settled = true;
    }
};

// Until the tray's quit is waiting on something: the operator's answer, or
// the turn that lets the dialogs it closed settle.
using WaitFor = void (*)(Lone&);

void untilAsked(Lone& l) { QTRY_COMPARE(l.asked, 1); }

void notAtAll(Lone&) {}

// Gives an empty array when the resource can't be opened, as contents() does for a file. Two
// unreadable sides would compare equal, so a test that relies on the comparison also needs a check
// that the asset is not empty.
QByteArray asset(const char* status) {
    QFile file(QStringLiteral(":/assets/tray/tray_") + QLatin1String(status) + QStringLiteral(".ico"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A click delivered through the platform, as the operator's: it does not
// reach a dialog that another modal dialog blocks.
void press(QPushButton* button) {
    // The click goes to the native window, so the button's centre has to be given in that window's
    // coordinates. For an 80 by 24 button placed at (40, 10), the centre (39, 11) becomes (79,
    // 21).
    QWidget* top = button->window();
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, button->mapTo(top, button->rect().center()));
}

// What an earlier moment left in the queue when "Salir" is chosen.
using Leave = void (*)(Desk&);

void leaveNothing(Desk&) {}

void leaveRecord(Desk& d) { d.savePending(); }

// Leaves valid JSON whose job is a number instead of an object, so the file exists but holds no
// usable record. The folder is made by hand, as nothing was saved through the queue before. A
// failed QVERIFY leaves just this function, which is why quit() asks currentTestFailed() after the
// call.
void leaveUnreadableRecord(Desk& d) {
    QDir().mkpath(d.dir.filePath(QStringLiteral("queue")));
    QFile file(d.queue.filePath());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(R"({"job":17})");
}

// How the operator answers the quit question.
using Answer = void (*)(QDialog*);

// The click is sent straight to the button widget, which is enough in quit(), where no other
// dialog is open. press() serves the cases where one is.
void pressCancel(QDialog* dialog) {
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("cancelButton")), Qt::LeftButton);
}

void pressQuitAnyway(QDialog* dialog) {
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("quitAnywayButton")), Qt::LeftButton);
}

// Escape takes QDialog's own reject path, so a question dismissed without a button is covered too.
void pressEscape(QDialog* dialog) { QTest::keyClick(dialog, Qt::Key_Escape); }

// Opens one of the window's dialogs and gives it back.
using OpenDialog = QDialog* (*)(Desk&);

// offerUpdate() waits for the check to end, and the root has opened its dialog by then, so the
// pointer is read without polling.
QDialog* openUpdate(Desk& d) {
    d.offerUpdate(false);
    return d.window->updateDialog();
}

QDialog* openMandatoryUpdate(Desk& d) {
    d.offerUpdate(true);
    return d.window->updateDialog();
}

// confirmUnpair() returns while its dialog is open, so the dialog can be found by name right after
// the call.
QDialog* openUnpairConfirmation(Desk& d) {
    d.window->confirmUnpair();
    return d.window->findChild<QDialog*>(QStringLiteral("unpairDialog"));
}

}  // namespace

Q_DECLARE_METATYPE(Leave)
Q_DECLARE_METATYPE(std::optional<Answer>)
Q_DECLARE_METATYPE(OpenDialog)
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(WaitFor)

class TestTrayController final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // What became of the last update is news for the notification area, in
    // the interface language; without one nothing is shown there (the
    // settings screen's update card says it).
    void updateNoticeInTheNotificationArea_data() {
        QTest::addColumn<bool>("trayAvailable");
        QTest::newRow("with a notification area") << true;
        QTest::newRow("without") << false;
    }
    void updateNoticeInTheNotificationArea() {
        QFETCH(bool, trayAvailable);
        Desk d;
        const UpdateOutcome failed{{QStringLiteral("1.4.2"), QStringLiteral("1.5.0"), QDateTime::currentDateTimeUtc()},
                                   QStringLiteral("1.4.2"),
                                   false};
        QVERIFY(d.open(trayAvailable, true, true));
        d.tray->showNotice(updateOutcomeTitle(failed), updateOutcomeText(failed));
        const QStringList expected{QStringLiteral("La actualización no se completó: La actualización a la versión "
                                                  "1.5.0 no se completó; sigue en marcha la versión 1.4.2.")};
        QCOMPARE(d.notified, trayAvailable ? expected : QStringList());
    }

    // Runs once before the other slots, so the fonts are loaded before a Desk builds a window.
    void initTestCase() { loadFonts(); }

    // The statuses travel as int, so a mismatch prints both numbers. Ready maps to ok, the three
    // states in progress to warn, and unauthenticated and the two error states to error.
    void statusMapping_data() {
        QTest::addColumn<int>("session");
        QTest::addColumn<int>("tray");
        QTest::newRow("ready") << int(SessionStatus::ready) << int(TrayStatus::ok);
        QTest::newRow("bootstrapping") << int(SessionStatus::bootstrapping) << int(TrayStatus::warn);
        QTest::newRow("pairing") << int(SessionStatus::pairing) << int(TrayStatus::warn);
        QTest::newRow("loadingConfig") << int(SessionStatus::loadingConfig) << int(TrayStatus::warn);
        QTest::newRow("unauthenticated") << int(SessionStatus::unauthenticated) << int(TrayStatus::error);
        QTest::newRow("pairError") << int(SessionStatus::pairError) << int(TrayStatus::error);
        QTest::newRow("configError") << int(SessionStatus::configError) << int(TrayStatus::error);
    }
    void statusMapping() {
        QFETCH(int, session);
        QFETCH(int, tray);
        QCOMPARE(int(trayStatusFor(SessionStatus(session))), tray);
    }

    void iconFollowsTheSession() {
        tpvsim::TpvSim sim(test::simFixture("tok-t"));
        QVERIFY(sim.start(kHost));
        Desk d;
        // Stored before open(), because starting the session reads it. With the simulator's own
        // token the session can go from bootstrapping to ready.
        d.secure.values.insert(CredentialStore::kKey, credentialText("tok-t"));
        // Not waiting for the start-up leaves the session bootstrapping, so the warn icon can be
        // checked before the event loop takes the status to ok.
        QVERIFY(d.open(true, false));
        // The root started the tray on its first show.
        QVERIFY(d.tray->initialised());
        QCOMPARE(d.window->windowTitle(), QStringLiteral("Vireo — Agente de impresión"));
        QCOMPARE(d.tray->trayIcon().toolTip(), QStringLiteral("Vireo — Agente de impresión"));
        const QList<QAction*> entries = d.tray->menu().actions();
        QCOMPARE(entries.size(), 3);
        QCOMPARE(entries[0]->text(), QStringLiteral("Abrir"));
        QVERIFY(entries[1]->isSeparator());
        QCOMPARE(entries[2]->text(), QStringLiteral("Salir"));

        QCOMPARE(d.tray->status(), TrayStatus::warn);
        QCOMPARE(d.tray->iconPath(), d.icon("warn"));
        QCOMPARE(contents(d.icon("warn")), asset("warn"));
        QVERIFY(!asset("warn").isEmpty());
        QTRY_COMPARE(d.tray->status(), TrayStatus::ok);
        QCOMPARE(d.tray->iconPath(), d.icon("ok"));
        QCOMPARE(contents(d.icon("ok")), asset("ok"));

        // The server forgets the agent: error.
        sim.revokeToken("tok-t");
        // Revoking changes nothing in the agent by itself; the reload makes the session ask the
        // server again and learn of it.
        test::await(d.session->reloadConfig());
        QCOMPARE(d.tray->status(), TrayStatus::error);
        QCOMPARE(d.tray->iconPath(), d.icon("error"));

        // Each file is written once per run: a status seen before reuses it.
        QVERIFY(QFile::remove(d.icon("warn")));
        sim.stop();
        // The task runs up to its first suspension within the call, so the pairing status shows
        // without running the event loop. It is awaited at the end, so that it has finished before
        // the Desk it uses is destroyed.
        auto pairing = d.session->pair(QStringLiteral("Caja"), QStringLiteral("000000"), QStringLiteral("http://127.0.0.66"));
        QCOMPARE(d.tray->status(), TrayStatus::warn);  // pairing
        QVERIFY(!QFile::exists(d.icon("warn")));
        test::await(std::move(pairing));
    }

    // The title, the tooltip and the menu follow the interface language as
    // the operator changes it, on screen or hidden in the notification area.
    void followsTheInterfaceLanguage_data() {
        QTest::addColumn<bool>("hidden");
        QTest::newRow("window shown") << false;
        QTest::newRow("hidden in the notification area") << true;
    }
    void followsTheInterfaceLanguage() {
        QFETCH(bool, hidden);
        Desk d;
        QVERIFY(d.open());
        if (hidden) {
            d.window->close();
            QVERIFY(!d.window->isVisible());
        }
        LocaleStore store(d.secure);
        LocaleController locale(store);
        // Title, tooltip, then the two menu entries.
        const auto texts = [&d] {
            // Index 1 is the separator, so the two texts are at 0 and 2.
            const QList<QAction*> entries = d.tray->menu().actions();
            return QStringList{d.window->windowTitle(), d.tray->trayIcon().toolTip(), entries.value(0)->text(),
                               entries.value(2)->text()};
        };
        const QStringList spanish{QStringLiteral("Vireo — Agente de impresión"),
                                  QStringLiteral("Vireo — Agente de impresión"), QStringLiteral("Abrir"),
                                  QStringLiteral("Salir")};
        QCOMPARE(texts(), spanish);

        test::await(locale.setLocale(QStringLiteral("ca")));
        // Qt announces a new language through events, so the texts are polled instead of compared
        // at once. Going back to Spanish afterwards shows that they can be translated more than
        // once.
        QTRY_COMPARE(texts(), (QStringList{QStringLiteral("Vireo — Agent d'impressió"),
                                           QStringLiteral("Vireo — Agent d'impressió"), QStringLiteral("Obrir"),
                                           QStringLiteral("Sortir")}));
        test::await(locale.setLocale(QStringLiteral("es")));
        QTRY_COMPARE(texts(), spanish);
        QCOMPARE(d.window->isVisible(), !hidden);  // retranslating shows nothing
    }

    // Started at login: the icon is there and the window is not, unless
    // there is no notification area to bring it back from.
    void startInTheBackground_data() {
        QTest::addColumn<bool>("trayAvailable");
        QTest::newRow("notification area") << true;
        QTest::newRow("none: minimised instead") << false;
    }
    void startInTheBackground() {
        QFETCH(bool, trayAvailable);
        Desk d;
        QVERIFY(d.open(trayAvailable, true, true));
        QVERIFY(d.tray->initialised());
        // A minimised window still counts as visible in Qt. Without a notification area both
        // values are therefore true, and with one both are false.
        QCOMPARE(d.window->isVisible(), !trayAvailable);
        QCOMPARE(d.window->isMinimized(), !trayAvailable);
        // Emitting the signal by hand takes the place of a click on the icon, so no real
        // notification area is needed.
        Q_EMIT d.tray->trayIcon().activated(QSystemTrayIcon::Trigger);
        QVERIFY(d.window->isVisible());
        QVERIFY(!d.window->isMinimized());
    }

    void closeHidesAndAPressBringsItBack_data() {
        QTest::addColumn<bool>("trayAvailable");
        QTest::newRow("notification area") << true;
        QTest::newRow("none: minimised instead") << false;
    }
    void closeHidesAndAPressBringsItBack() {
        QFETCH(bool, trayAvailable);
        Desk d;
        QVERIFY(d.open(trayAvailable));
        d.window->close();
        QCOMPARE(d.ended, 0);
        if (trayAvailable) {
            QVERIFY(!d.window->isVisible());
        } else {
            QVERIFY(d.window->isVisible());
            QVERIFY(d.window->isMinimized());
        }
        Q_EMIT d.tray->trayIcon().activated(QSystemTrayIcon::Context);  // the platform's menu, nothing else
        // Context must leave the window as close() left it: hidden with a notification area,
        // minimised and so still visible without one.
        QCOMPARE(d.window->isVisible(), !trayAvailable);
        Q_EMIT d.tray->trayIcon().activated(QSystemTrayIcon::Trigger);
        QVERIFY(d.window->isVisible());
        QVERIFY(!d.window->isMinimized());
    }

    void quit_data() {
        QTest::addColumn<Leave>("leave");
        QTest::addColumn<std::optional<Answer>>("answer");  // none: the operator is not asked
        QTest::addColumn<bool>("ends");
        // A value has to have its column's exact type, so the missing answer is a typed constant.
        // std::optional(&pressCancel) fits as well, because it is deduced as
        // std::optional<Answer>.
        const std::optional<Answer> notAsked;
        QTest::newRow("nothing pending quits at once") << &leaveNothing << notAsked << true;
        QTest::newRow("pending, cancel") << &leaveRecord << std::optional(&pressCancel) << false;
        QTest::newRow("pending, dismissed") << &leaveRecord << std::optional(&pressEscape) << false;
        QTest::newRow("pending, quit anyway") << &leaveRecord << std::optional(&pressQuitAnyway) << true;
        QTest::newRow("record unreadable, cancel") << &leaveUnreadableRecord << std::optional(&pressCancel) << false;
        QTest::newRow("record unreadable, quit anyway") << &leaveUnreadableRecord << std::optional(&pressQuitAnyway)
                                                        << true;
    }
    void quit() {
        QFETCH(Leave, leave);
        QFETCH(std::optional<Answer>, answer);
        QFETCH(bool, ends);
        Desk d;
        QVERIFY(d.open());
        leave(d);
        if (QTest::currentTestFailed()) return;
        // Read after the record was left and before quitting, so the last comparison shows whether
        // the file was rewritten or removed. Where no file exists, both reads give an empty array.
        const QByteArray left = contents(d.queue.filePath());
        d.window->hide();  // in the notification area, as most of the time

        auto task = d.chooseQuit();
        // Rows without an answer press nothing. If a question came up there, the request would
        // stay open and the wait for quitsSettled would time out, so the absence of a question is
        // tested too.
        if (answer) {
            QTRY_VERIFY(d.window->findChild<QDialog*>(QStringLiteral("quitDialog")) != nullptr);
            auto* dialog = d.window->findChild<QDialog*>(QStringLiteral("quitDialog"));
            QVERIFY(d.window->isVisible());  // brought back to ask
            QVERIFY(dialog->isVisible());
            (*answer)(dialog);
        }
        QTRY_COMPARE(d.quitsSettled, 1);
        QCOMPARE(d.ended, ends ? 1 : 0);
        // After a cancel the window stays on screen, although it was hidden when the quit was
        // chosen.
        QCOMPARE(d.window->isVisible(), !ends);
        // Quitting leaves the record, as it was, for the next start to settle.
        QCOMPARE(contents(d.queue.filePath()), left);
    }

    // "Salir" ends the agent whatever dialog of the window is open; with a
    // ticket half done the quit confirmation is still asked first.
    void quitClosesTheOpenDialog_data() {
        QTest::addColumn<OpenDialog>("open");
        QTest::addColumn<bool>("pending");
        QTest::addColumn<std::optional<QString>>("answer");  // the quit confirmation's button; none: not asked
        QTest::addColumn<bool>("ends");
        const std::optional<QString> notAsked;
        const std::optional<QString> cancel(QStringLiteral("cancelButton"));
        const std::optional<QString> quitAnyway(QStringLiteral("quitAnywayButton"));
        QTest::newRow("update offered") << &openUpdate << false << notAsked << true;
        QTest::newRow("mandatory update") << &openMandatoryUpdate << false << notAsked << true;
        QTest::newRow("unpair confirmation") << &openUnpairConfirmation << false << notAsked << true;
        QTest::newRow("update offered, pending, cancel") << &openUpdate << true << cancel << false;
        QTest::newRow("mandatory update, pending, cancel") << &openMandatoryUpdate << true << cancel << false;
        QTest::newRow("mandatory update, pending, quit anyway") << &openMandatoryUpdate << true << quitAnyway << true;
        QTest::newRow("unpair confirmation, pending, cancel") << &openUnpairConfirmation << true << cancel << false;
        QTest::newRow("unpair confirmation, pending, quit anyway")
            << &openUnpairConfirmation << true << quitAnyway << true;
    }
    void quitClosesTheOpenDialog() {
        QFETCH(OpenDialog, open);
        QFETCH(bool, pending);
        QFETCH(std::optional<QString>, answer);
        QFETCH(bool, ends);
        Desk d;
        QVERIFY(d.open());
        // A QPointer turns null when the dialog is deleted, so the test can tell a closed dialog
        // from a deleted one.
        QPointer<QDialog> other = open(d);
        QVERIFY(other && other->isVisible());
        if (pending) d.savePending();
        // A coroutine waits for the other dialog's answer, as the window's
        // own questions are awaited: it must get one, and run on before the
        // application ends.
        Latch finished;
        // -1 is neither QDialog::Rejected (0) nor QDialog::Accepted (1), so a result that never
        // came can't pass for an answer.
        int code = -1;
        connect(other, &QDialog::finished, other, [&](int result) {
            code = result;
            finished.fire();
        });
        std::optional<int> otherAnswer;
        // The coroutine reaches its captures through this closure after it is resumed, so the
        // closure is a named local that outlives the wait. Calling a temporary lambda would leave
        // them dangling.
        auto awaitOther = [&]() -> QCoro::Task<void> {
            co_await finished.wait();
            otherAnswer = code;
        };
        auto awaiting = awaitOther();
        bool answeredBeforeEnd = false;
        // Sampled inside the end hook, because a look after the wait could not tell whether the
        // coroutine ran on before the end or after it.
        d.atEnd = [&] { answeredBeforeEnd = otherAnswer.has_value(); };

        auto task = d.chooseQuit();
        if (answer) {
            QTRY_VERIFY(d.quitDialog() != nullptr && d.quitDialog()->isVisible());
            QVERIFY(other->isVisible());  // nothing is closed before the operator answers
            // The click goes through the platform, so this also shows that the open dialog does
            // not block the quit question.
            press(d.quitDialog()->findChild<QPushButton*>(*answer));
        }
        QTRY_COMPARE(d.quitsSettled, 1);
        QCOMPARE(d.ended, ends ? 1 : 0);
        QTRY_VERIFY(d.quitDialog() == nullptr);
        if (ends) {
            QVERIFY(answeredBeforeEnd);
            QCOMPARE(otherAnswer, std::optional<int>(QDialog::Rejected));
            QTRY_VERIFY(other.isNull());
            QVERIFY(!d.window->isVisible());
        } else {
            // Gives a late close or deletion time to arrive; without the pause the checks below
            // could pass too early.
            QTest::qWait(20);
            QVERIFY(other);
            QVERIFY(other->isVisible());
            QVERIFY(!otherAnswer);
            QVERIFY(d.window->isVisible());
            other->done(QDialog::Rejected);  // lets the waiting coroutine end
            QTRY_VERIFY(otherAnswer);
        }
    }

    // The tray goes while its quit waits: for the operator's answer to the
    // question, or for the turn after it closed the window's dialogs. When
    // that comes, nothing runs on the tray: the application is not ended and
    // the window stays.
    void goesWhileQuitting_data() {
        QTest::addColumn<bool>("pending");
        QTest::addColumn<WaitFor>("waitFor");
        QTest::addColumn<bool>("quitAnyway");
        QTest::newRow("asked, quit anyway") << true << &untilAsked << true;
        QTest::newRow("asked, cancel") << true << &untilAsked << false;
        QTest::newRow("nothing pending, the dialogs settling") << false << &notAtAll << false;
    }
    void goesWhileQuitting() {
        QFETCH(bool, pending);
        QFETCH(WaitFor, waitFor);
        QFETCH(bool, quitAnyway);
        Lone l;
        if (pending) test::await(l.queue.save(PendingJobRecord{sampleJob(), PendingJobStage::started}));
        auto quitting = l.chooseQuit();
        waitFor(l);
        if (QTest::currentTestFailed()) return;
        l.tray.reset();
        l.quitAnyway = quitAnyway;
        l.answered.fire();
        QTRY_VERIFY(l.settled);
        QTest::qWait(20);
        QCOMPARE(l.ended, 0);
        QVERIFY(l.window.isVisible());
    }

    void quitChosenTwiceEndsOnce() {
        Desk d;
        QVERIFY(d.open());
        // Both requests are made before the test polls the event loop. Both have to settle, but
        // the end hook may run just once.
        auto first = d.chooseQuit();
        auto second = d.chooseQuit();
        QTRY_COMPARE(d.quitsSettled, 2);
        QCOMPARE(d.ended, 1);
    }

    // An update found while the question is open comes over it. "Salir"
    // again asks anew on top, and that answer settles both requests.
    void quitAgainWhileAsking() {
        Desk d;
        QVERIFY(d.open());
        d.savePending();
        auto first = d.chooseQuit();
        QTRY_VERIFY(d.quitDialog() != nullptr);
        QPointer<QDialog> firstQuestion = d.quitDialog();
        d.offerUpdate(true);
        QPointer<QDialog> update = d.window->updateDialog();
        QVERIFY(update && update->isVisible());

        auto second = d.chooseQuit();
        // findChild() gives a single match, which may be the older question. The search therefore
        // goes through the dialogs of that name and skips the first one and hidden ones.
        auto newerQuestion = [&]() -> QDialog* {
            for (QDialog* dialog : d.window->findChildren<QDialog*>(QStringLiteral("quitDialog"))) {
                if (dialog != firstQuestion && dialog->isVisible()) return dialog;
            }
            return nullptr;
        };
        QTRY_VERIFY(newerQuestion() != nullptr);
        press(newerQuestion()->findChild<QPushButton*>(QStringLiteral("quitAnywayButton")));
        QTRY_COMPARE(d.quitsSettled, 2);
        QCOMPARE(d.ended, 1);
        QTRY_VERIFY(firstQuestion.isNull() && update.isNull());
    }
};

// Provides the QApplication that widgets and the tray icon need. The .moc include has to follow
// because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestTrayController)
#include "tst_tray_controller.moc"
