/*
 * Shows one of four pages in a stacked widget, chosen by refresh() from the session status, and
 * covers them with a layer while work is going on. Session and busy signals both lead to
 * refresh(), which reads the two states afresh, so the order of the signals does not matter. The
 * first showing, or a start in the background, goes through startDesktop(), which sets up the tray
 * and times the first update check. The update controller's signal opens a dialog when an update
 * appears. Unpairing and quitting each ask through a dialog built by the same helper.
 */
#include "features/shell/root_window.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "app/busy_controller.h"
#include "app/current_screen.h"
#include "app/session_controller.h"
#include "app/tray_controller.h"
#include "app/update_controller.h"
#include "core/utils/unhandled.h"
#include "features/pairing/pairing_screen.h"
#include "features/shell/app_shell.h"
#include "features/shell/busy_layer.h"
#include "features/shell/config_error_screen.h"
#include "features/shell/screen_error_box.h"
#include "features/shell/splash_screen.h"
#include "features/shell/update_dialog.h"
#include "theme/theme.h"
#include "widgets/kit_dialog.h"

namespace vireo {

// The screens are built inside the initialiser list, in the order the members are declared.
// m_pages comes first because it is their parent. The lambdas use the parameters current and
// desktop, since m_current and m_desktop are initialised only after the screens.
RootWindow::RootWindow(SessionController& session, BusyController& busy, CurrentScreen& current, RootDesktop desktop,
                       QWidget* parent)
    : QWidget(parent),
      m_session(session),
      m_busy(busy),
      m_pages(new QStackedWidget(this)),
      m_splash(buildScreen([this] { return new SplashScreen(m_pages); }, m_pages)),
      m_pairing(buildScreen([this, &desktop] { return new PairingScreen(m_session, desktop.locale, m_pages); },
                            m_pages)),
      m_shell(buildScreen([this, &current, &desktop] { return new AppShell(m_session, current, desktop.screens, m_pages); },
                          m_pages)),
      m_configError(buildScreen([this] { return new ConfigErrorScreen(m_session, m_pages); }, m_pages)),
      m_current(current),
      m_busyLayer(new BusyLayer(this)),
      m_desktop(desktop) {
    setObjectName(QStringLiteral("rootWindow"));
    setWindowTitle(tr("Vireo — Agente de impresión"));
    setWindowIcon(QIcon(QStringLiteral(":/assets/icons/vireo_app.ico")));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pages);
    // A stacked widget shows the first page added, so the splash is up until refresh() picks
    // another.
    for (QWidget* page : {m_splash, m_pairing, m_shell, m_configError}) m_pages->addWidget(page);
    // Small enough for a 1024 × 768 screen with its taskbar; the screens
    // scroll what does not fit.
    setMinimumSize(360, 480);
    // Must follow setMinimumSize(), because the computed size is never allowed below
    // minimumSize().
    fitToScreen();
    connect(&m_session, &SessionController::stateChanged, this, &RootWindow::refresh);
    connect(&m_busy, &BusyController::stateChanged, this, &RootWindow::refresh);
    // The cast gives null when the shell could not be built and an error box stands in its place;
    // there is then no signal to connect. The same holds for the configuration error page below.
    if (auto* shell = qobject_cast<AppShell*>(m_shell)) {
        connect(shell, &AppShell::unpairRequested, this, &RootWindow::confirmUnpair);
    }
    if (auto* configError = qobject_cast<ConfigErrorScreen*>(m_configError)) {
        connect(configError, &ConfigErrorScreen::unpairRequested, this, &RootWindow::confirmUnpair);
    }
    if (m_desktop.updates != nullptr) {
        connect(m_desktop.updates, &UpdateController::stateChanged, this, &RootWindow::followUpdates);
    }
    // The signals report only later changes, so the state the session already has is applied here.
    refresh();
}

RootWindow::~RootWindow() = default;

// Starts from 1100 × 720 and cuts each side to the room left. With 1024 × 728 available, the room
// is 984 × 668 and so is the window. On a very small screen the minimum size wins over the room,
// and without a screen the usual size stands.
void RootWindow::fitToScreen() {
    QSize size(1100, 720);
    if (const QScreen* screen = this->screen()) {
        // Room for the window frame and the taskbar.
        const QSize room = screen->availableGeometry().size() - QSize(40, 60);
        size = size.boundedTo(room).expandedTo(minimumSize());
    }
    resize(size);
}

// The title is set once in the constructor, so a change of language has to set it again.
void RootWindow::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) setWindowTitle(tr("Vireo — Agente de impresión"));
    QWidget::changeEvent(event);
}

void RootWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    startDesktop();
}

// Without a usable notification area the window is shown minimised, and showEvent() then calls
// startDesktop(). A null tray does not count as unavailable: the window stays hidden and only the
// update check is timed.
void RootWindow::startInBackground() {
    if (m_desktop.tray != nullptr && !m_desktop.tray->trayAvailable()) {
        showMinimized();
        return;
    }
    startDesktop();
}

void RootWindow::startDesktop() {
    if (m_shownOnce) return;
    // Set before the tray is initialised, so that a showing caused by init() cannot start
    // everything twice. A tray handed over after this point is not initialised here.
    m_shownOnce = true;
    if (m_desktop.tray != nullptr) m_desktop.tray->init();
    // Bound to the root: once it is gone the check does not run. Hidden in
    // the notification area it still does.
    QTimer::singleShot(m_desktop.firstUpdateCheck, this, [this] {
        if (m_desktop.updates != nullptr) spawn(m_desktop.updates->check(), QStringLiteral("UpdateController.check"));
    });
}

// The QPointer clears itself when the dialog is deleted on closing, so this returns null once the
// dialog is gone.
UpdateDialog* RootWindow::updateDialog() const { return qobject_cast<UpdateDialog*>(m_updateDialog.data()); }

void RootWindow::followUpdates() {
    // The dialog opens when an update first becomes known; a later finding,
    // even of another version, opens nothing new.
    const bool known = m_desktop.updates->state().available.has_value();
    // Only the step from unknown to known counts: a second signal with the update still available
    // opens nothing, but if it goes away and comes back the dialog opens again.
    const bool appeared = known && !m_updateKnown;
    m_updateKnown = known;
    if (!appeared) return;
    auto* dialog = new UpdateDialog(*m_desktop.updates, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    m_updateDialog = dialog;
    dialog->open();
}

QWidget* RootWindow::currentPage() const { return m_pages->currentWidget(); }

// Can be run at any time and repeatedly, since it sets the page and the layer from the current
// states and not from what changed.
void RootWindow::refresh() {
    const SessionStatus status = m_session.state().status;
    // The next pairing opens on the dashboard, whichever screen the last
    // session ended on.
    if (status == SessionStatus::unauthenticated && m_current.state() != AppScreen::dashboard) {
        m_current.set(AppScreen::dashboard);
    }
    switch (status) {
        case SessionStatus::bootstrapping: m_pages->setCurrentWidget(m_splash); break;
        // These four statuses share one page, so moving between them keeps the same pairing widget
        // on show.
        case SessionStatus::unauthenticated:
        case SessionStatus::pairing:
        case SessionStatus::pairError:
        case SessionStatus::loadingConfig: m_pages->setCurrentWidget(m_pairing); break;
        case SessionStatus::ready: m_pages->setCurrentWidget(m_shell); break;
        case SessionStatus::configError: m_pages->setCurrentWidget(m_configError); break;
    }
    m_busyLayer->cover(m_busy.state() > 0);
}

namespace {

// Cancel first on every platform, so the safe answer leads; a click outside
// answers like it.
KitDialog* buildConfirmation(QWidget* parent, const QString& objectName, const QString& title, const QString& body,
                             const QString& cancel) {
    // The dialog deletes itself when it closes, so callers must not use the pointer after that.
    auto* dialog = new KitDialog(parent);
    dialog->setObjectName(objectName);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setTitle(title);
    auto* text = new QLabel(body, dialog);
    text->setObjectName(QStringLiteral("dialogBody"));
    text->setWordWrap(true);
    typography::body(14, 400, colors::textSecondary).applyTo(text);
    dialog->body()->addWidget(text);
    dialog->addButton(cancel, VireoButton::Variant::ghost, QDialog::Rejected, QStringLiteral("cancelButton"))
        ->setDefault(true);
    return dialog;
}

}  // namespace

// Returns at once with the dialog open; nothing is revoked unless the dialog is accepted.
void RootWindow::confirmUnpair() {
    KitDialog* dialog = buildConfirmation(
        this, QStringLiteral("unpairDialog"), tr("¿Desvincular este equipo?"),
        tr("Se revocará la credencial. Habrá que volver a generar un código desde el TPV para reconectarlo."),
        tr("Cancelar"));
    dialog->addButton(tr("Desvincular"), VireoButton::Variant::danger, QDialog::Accepted,
                      QStringLiteral("confirmButton"));
    // The dialog closes first; the unpairing then runs without being awaited.
    connect(dialog, &QDialog::accepted, this,
            [this] { spawn(m_session.unpair(), QStringLiteral("RootWindow.unpair")); });
    dialog->open();
}

QCoro::Task<bool> RootWindow::confirmQuit() {
    KitDialog* dialog = buildConfirmation(
        this, QStringLiteral("quitDialog"), tr("Hay un trabajo de impresión a medias"),
        tr("Si sales ahora, ese trabajo queda sin confirmar hasta que vuelvas a abrir el programa. El TPV lo verá "
           "como pendiente mientras tanto."),
        tr("Cancelar"));
    // Red text rather than a red button: quitting is allowed, not advised.
    auto* quit = new QPushButton(tr("Salir de todos modos"), dialog);
    quit->setObjectName(QStringLiteral("quitAnywayButton"));
    quit->setCursor(Qt::PointingHandCursor);
    setKitRole(quit, "dangerLink");
    connect(quit, &QPushButton::clicked, dialog, &QDialog::accept);
    dialog->buttonRow()->addWidget(quit);
    // Closing it any other way (escape, a click outside) answers no.
    const int result = co_await dialog->ask();
    co_return result == QDialog::Accepted;
}

}  // namespace vireo
