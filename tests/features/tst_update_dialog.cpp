/*
 * Drives the update dialog through Qt Test with a scripted checker standing in for the real update
 * source. A test sets the checker's outcome, lets the controller run a check or an install, and
 * then reads the dialog's widgets by object name. The checker, the controller and the dialog share
 * one state: what the checker reports reaches the controller, and the dialog redraws from it. In
 * the dialog tests that need an offer, it has to be in place before the dialog is built. The last
 * tests put a root window on top, to pin when the automatic check runs and when the dialog opens
 * by itself.
 */
#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "app/busy_controller.h"
#include "app/current_screen.h"
#include "app/session_controller.h"
#include "app/update_controller.h"
#include "core/services/app_logger.h"
#include "core/storage/credential_store.h"
#include "features/shell/root_window.h"
#include "features/shell/update_dialog.h"
#include "support/session_desk.h"
#include "support/await.h"
#include "support/catalan.h"
#include "support/in_memory_secure_store.h"
#include "support/scripted_update_checker.h"
#include "theme/theme.h"
#include "widgets/vireo_button.h"

using namespace vireo;
using namespace std::chrono_literals;
using Outcome = test::ScriptedUpdateChecker::Outcome;

namespace {

// Member order matters: the logger needs the directory, and the controller needs the logger and
// the checker. The controller owns the checker through the unique_ptr, so the raw pointer is a
// view for scripting it and must not be deleted here or used after the controller is gone.
struct Updates {
    QTemporaryDir logs;
    AppLogger logger{logs.path()};
    test::ScriptedUpdateChecker* checker = new test::ScriptedUpdateChecker;
    UpdateController controller{std::unique_ptr<UpdateChecker>(checker), logger};

    // Waits for the manual check to finish, so on return the controller's state already holds the
    // offer and a dialog built next starts from it.
    void offer(const UpdateInfo& info) {
        checker->check = Outcome::found;
        checker->finding = info;
        test::await(controller.checkManually());
    }
};

// What a root window needs, with the update controller above and an
// automatic check after `firstCheck`.
struct RootRig {
    // The body runs once the members exist, so taking the controller's address is valid. The
    // desktop then points into this rig, which must therefore outlive any root window built from
    // it.
    explicit RootRig(std::chrono::milliseconds firstCheck) {
        desktop.updates = &updates.controller;
        desktop.firstUpdateCheck = firstCheck;
    }
    QTemporaryDir logs;
    AppLogger logger{logs.path()};
    test::InMemorySecureStore secure;
    CredentialStore credentials{secure, logger};
    SessionController session{credentials, logger};
    BusyController busy;
    CurrentScreen current;
    Updates updates;
    RootDesktop desktop;
};

// The dialog as the operator sees it.
struct View {
    UpdateDialog& dialog;

    // findChild returns null if either the name or the widget type differs, and callers use the
    // result directly. The names in these tests must therefore match the object names set in the
    // dialog.
    template <typename T>
    T* find(const char* name) const {
        return dialog.findChild<T*>(QString::fromLatin1(name));
    }
    // Tries a label first and then a button, since the two share no text() in a common base class.
    // The name must belong to one of them.
    QString text(const char* name) const {
        if (auto* label = find<QLabel>(name)) return label->text();
        return find<QPushButton>(name)->text();
    }
    // isVisibleTo ignores whether the dialog itself is on screen, so this answers whether the
    // widget is hidden within the dialog.
    bool shown(const char* name) const { return find<QWidget>(name)->isVisibleTo(&dialog); }
    VireoButton* install() const { return find<VireoButton>("installButton"); }
};

}  // namespace

class TestUpdateDialog final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the tests, so the fonts are loaded before any dialog lays out its text and
    // has its width measured.
    void initTestCase() { loadFonts(); }

    void idle_data() {
        QTest::addColumn<QString>("notes");
        QTest::addColumn<bool>("mandatory");
        QTest::addColumn<bool>("catalan");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("install");
        QTest::newRow("notes") << "Arregla la impresión de logos." << false << false
                               << "Actualización disponible — v1.5.0" << "Arregla la impresión de logos."
                               << "Actualizar ahora";
        // Notes made of spaces count as no notes: the body falls back to the general sentence.
        // Being mandatory changes neither the title nor the button text, but it removes the later
        // button.
        QTest::newRow("blank notes, mandatory") << "   " << true << false << "Actualización disponible — v1.5.0"
                                                << "Hay una versión nueva del programa disponible."
                                                << "Actualizar ahora";
        QTest::newRow("Catalan") << "" << false << true << "Actualització disponible — v1.5.0"
                                 << "Hi ha una versió nova del programa disponible." << "Actualitzar ara";
    }
    void idle() {
        QFETCH(QString, notes);
        QFETCH(bool, mandatory);
        QFETCH(bool, catalan);
        QFETCH(QString, title);
        QFETCH(QString, body);
        QFETCH(QString, install);
        // Catalan applies while this object lives. It is declared ahead of the dialog so the texts
        // are already translated when the dialog is built, and it ends with the row, leaving the
        // next one in Spanish.
        std::optional<test::Catalan> ca;
        if (catalan) QVERIFY(ca.emplace().loaded());
        Updates u;
        u.offer(test::offeredUpdate(QStringLiteral("1.5.0"), mandatory, notes));
        UpdateDialog dialog(u.controller);
        dialog.show();
        const View v{dialog};
        QCOMPARE(v.text("updateTitle"), title);
        QCOMPARE(v.text("updateNotes"), body);
        QCOMPARE(v.text("installButton"), install);
        QVERIFY(v.install()->isEnabled());
        QCOMPARE(v.shown("laterButton"), !mandatory);
        if (!mandatory) QCOMPARE(v.text("laterButton"), catalan ? QStringLiteral("Més tard") : QStringLiteral("Más tarde"));
        QVERIFY(!v.shown("updateErrorBox"));
        QVERIFY(!v.shown("updateProgress"));
        QVERIFY(dialog.width() <= 360);
        // Compares with an empty list rather than checking a flag, so a failure prints the
        // problems found.
        QCOMPARE(test::keyboardProblems(&dialog), QStringList());
    }

    void followsTheDownload() {
        Updates u;
        u.offer(test::offeredUpdate(QStringLiteral("1.5.0")));
        // Keeps the install pending until release() is called, which leaves time to look at the
        // dialog in between. It must be set before the click.
        u.checker->hold = true;
        UpdateDialog dialog(u.controller);
        dialog.show();
        const View v{dialog};
        QTest::mouseClick(v.install(), Qt::LeftButton);
        QTRY_VERIFY(u.controller.state().downloading);

        // Nothing known yet: indeterminate bar at 0 %.
        auto* bar = v.find<QProgressBar>("updateProgress");
        QVERIFY(v.shown("updateProgress"));
        QCOMPARE(bar->maximum(), 0);
        QCOMPARE(v.text("updatePercent"), QStringLiteral("0%"));
        QCOMPARE(v.text("installButton"), QStringLiteral("Actualizando…"));
        QVERIFY(!v.install()->isEnabled());
        QVERIFY(!v.shown("laterButton"));

        // The first report gives the bar a real range, counted in thousandths: 0.426 becomes 426.
        // The label rounds instead of cutting off, so 42.6 reads 43%.
        u.checker->report(0.426);
        QVERIFY(bar->maximum() > 0);
        QCOMPARE(bar->value(), 426);
        QCOMPARE(v.text("updatePercent"), QStringLiteral("43%"));
        u.checker->report(1.7);  // the manifest's size was too small
        // The fraction has to be capped before it reaches the bar, because QProgressBar ignores a
        // value above its maximum and would stay at 426.
        QCOMPARE(bar->value(), bar->maximum());
        QCOMPARE(v.text("updatePercent"), QStringLiteral("100%"));

        // A failed install returns to the offer: the error appears, the progress goes away, and
        // both buttons are back for another try.
        u.checker->release(Outcome::verificationFails);
        QTRY_VERIFY(!u.controller.state().downloading);
        QVERIFY(v.shown("updateErrorBox"));
        QCOMPARE(v.text("updateError"),
                 QStringLiteral("La descarga no pasó la verificación de integridad. Probá de nuevo."));
        QVERIFY(!v.shown("updateProgress"));
        QVERIFY(v.shown("laterButton"));
        QCOMPARE(v.text("installButton"), QStringLiteral("Actualizar ahora"));
        QVERIFY(v.install()->isEnabled());
    }

    void errorTexts_data() {
        // The enum travels as an int, a type QTest already knows, and is cast back in the test.
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("es");
        QTest::addColumn<QString>("ca");
        QTest::newRow("verification")
            << int(UpdateInstallError::verification)
            << "La descarga no pasó la verificación de integridad. Probá de nuevo."
            << "La baixada no ha passat la verificació d'integritat. Torna-ho a provar.";
        QTest::newRow("installBlocked")
            << int(UpdateInstallError::installBlocked)
            << "No se concedió el permiso que pidió el instalador, así que la actualización no se instaló. Toca "
               "\"Actualizar ahora\" y acepta el aviso de Windows; si no puedes, pide a quien administre este "
               "equipo que la instale."
            << "No s'ha concedit el permís que demanava l'instal·lador, així que l'actualització no s'ha instal·lat. "
               "Toca \"Actualitzar ara\" i accepta l'avís de Windows; si no pots, demana a qui administri aquest "
               "equip que la instal·li.";
        QTest::newRow("other") << int(UpdateInstallError::other)
                               << "No se pudo instalar la actualización. Se puede reintentar más tarde."
                               << "No s'ha pogut instal·lar l'actualització. Es pot reintentar més tard.";
    }
    void errorTexts() {
        QFETCH(int, error);
        QFETCH(QString, es);
        QFETCH(QString, ca);
        // Spanish is the source language, so it must be compared before the Catalan object exists.
        // The second call shows that the text is looked up on each call.
        QCOMPARE(UpdateDialog::errorText(UpdateInstallError(error)), es);
        test::Catalan catalan;
        QVERIFY(catalan.loaded());
        QCOMPARE(UpdateDialog::errorText(UpdateInstallError(error)), ca);
    }

    void mandatoryCannotBeClosed() {
        Updates u;
        u.offer(test::offeredUpdate(QStringLiteral("2.0.0"), true));
        UpdateDialog dialog(u.controller);
        dialog.show();
        const View v{dialog};
        // Escape and close() are separate ways out of a dialog, so both are tried against a
        // mandatory update.
        QTest::keyClick(&dialog, Qt::Key_Escape);
        dialog.close();
        QVERIFY(dialog.isVisible());

        // Without hold the install runs straight to its failure. Even then the dialog must stay
        // open without a later button, leaving a retry as the way on.
        u.checker->install = Outcome::fails;
        QTest::mouseClick(v.install(), Qt::LeftButton);
        QTRY_VERIFY(v.shown("updateErrorBox"));
        QCOMPARE(v.text("updateError"),
                 QStringLiteral("No se pudo instalar la actualización. Se puede reintentar más tarde."));
        QVERIFY(!v.shown("laterButton"));
        QVERIFY(v.install()->isEnabled());  // offered again
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QVERIFY(dialog.isVisible());
    }

    void escapeClosesAnOptionalOneEvenWhileDownloading() {
        Updates u;
        u.offer(test::offeredUpdate(QStringLiteral("1.5.0")));
        u.checker->hold = true;
        UpdateDialog dialog(u.controller);
        dialog.show();
        QTest::mouseClick(View{dialog}.install(), Qt::LeftButton);
        QTRY_VERIFY(u.controller.state().downloading);
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QVERIFY(!dialog.isVisible());
        QVERIFY(u.controller.state().downloading);  // the download goes on
        // Ends the held install while the controller and the hidden dialog still exist, so nothing
        // is pending when they are destroyed.
        u.checker->release(Outcome::nothing);
        QTRY_VERIFY(!u.controller.state().downloading);
    }

    // No offer is made here, so the dialog is built on a state with no available update and must
    // cope with that.
    void nothingAvailableDrawsNothing() {
        Updates u;
        UpdateDialog dialog(u.controller);
        dialog.show();
        QVERIFY(!View{dialog}.shown("updateTitle"));
    }

    // The root: the automatic check a while after the first show, and the
    // dialog once when an update first becomes known.
    void rootOpensTheDialogOnce() {
        // The delay leaves room to see that showing the window does not check at once: the count
        // is still 0 right after show() and becomes 1 later.
        RootRig r(200ms);
        Updates& u = r.updates;
        u.checker->check = Outcome::found;
        RootWindow root(r.session, r.busy, r.current, r.desktop);
        root.show();
        QCOMPARE(u.checker->checks, 0);
        QTRY_VERIFY(root.updateDialog() != nullptr);
        QCOMPARE(u.checker->checks, 1);
        UpdateDialog* first = root.updateDialog();
        QVERIFY(first->isVisible());
        QTest::mouseClick(first->findChild<QPushButton*>(QStringLiteral("laterButton")), Qt::LeftButton);
        // The window forgets the dialog once it is destroyed, which may take a turn of the event
        // loop. From here on `first` must not be used.
        QTRY_VERIFY(root.updateDialog() == nullptr);  // closed and gone

        // Found again, or another version: nothing opens in this run.
        test::await(u.controller.checkManually());
        u.checker->finding = test::offeredUpdate(QStringLiteral("1.6.0"));
        test::await(u.controller.checkManually());
        // Lets the event loop run, so a dialog opened through a queued call would have appeared by
        // now. The controller does know 1.6.0; it is just not announced again.
        QTest::qWait(50);
        QVERIFY(root.updateDialog() == nullptr);
        QCOMPARE(u.controller.state().available->version, QStringLiteral("1.6.0"));
    }

    void removedRootRunsNoCheck() {
        RootRig r(100ms);
        Updates& u = r.updates;
        {
            RootWindow root(r.session, r.busy, r.current, r.desktop);
            root.show();
            root.hide();  // closed into the notification area: still counts
            QTRY_COMPARE(u.checker->checks, 1);
        }
        {
            // This second window is destroyed well before its 100 ms are up, so its pending check
            // must go with it.
            RootWindow root(r.session, r.busy, r.current, r.desktop);
            root.show();
        }
        // Waits three times the delay, so a timer that outlived the window would have fired and
        // raised the count to 2.
        QTest::qWait(300);
        QCOMPARE(u.checker->checks, 1);
    }
};

// The test class is declared in this source file, so its moc output has to be included here, after
// the class.
QTEST_MAIN(TestUpdateDialog)
#include "tst_update_dialog.moc"
