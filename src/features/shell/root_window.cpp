#include "features/shell/root_window.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "app/busy_controller.h"
#include "app/session_controller.h"
#include "app/tray_controller.h"
#include "app/update_controller.h"
#include "core/utils/latch.h"
#include "core/utils/unhandled.h"
#include "features/pairing/pairing_screen.h"
#include "features/shell/app_shell.h"
#include "features/shell/screens.h"
#include "features/shell/update_dialog.h"
#include "theme/theme.h"
#include "widgets/visible_ticker.h"

namespace vireo {

BusyLayer::BusyLayer(QWidget* parent)
    : QWidget(parent), m_spinner(new VisibleTicker(this, kSpinnerFrame, [this] {
          m_angle = (m_angle + kSpinnerStep) % 360;
          update();
      })) {
    setObjectName(QStringLiteral("busyLayer"));
    setAttribute(Qt::WA_NoMousePropagation);
    hide();
}

BusyLayer::~BusyLayer() = default;

void BusyLayer::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, 51));  // 20 %
    paintSpinner(painter, QRectF(rect()).center(), 18, m_angle);
}


void BusyLayer::mousePressEvent(QMouseEvent* event) { event->accept(); }
void BusyLayer::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }
void BusyLayer::mouseDoubleClickEvent(QMouseEvent* event) { event->accept(); }

RootWindow::RootWindow(SessionController& session, BusyController& busy, CurrentScreen& current, RootDesktop desktop,
                       QWidget* parent)
    : QWidget(parent),
      m_session(session),
      m_busy(busy),
      m_pages(new QStackedWidget(this)),
      m_splash(buildScreen([this] { return new SplashScreen(m_pages); }, m_pages)),
      m_pairing(buildScreen([this] { return new PairingScreen(m_session, m_pages); }, m_pages)),
      m_shell(buildScreen([this, &current] { return new AppShell(m_session, current, m_pages); }, m_pages)),
      m_configError(buildScreen([this] { return new ConfigErrorScreen(m_session, m_pages); }, m_pages)),
      m_busyLayer(new BusyLayer(this)),
      m_desktop(desktop) {
    setObjectName(QStringLiteral("rootWindow"));
    setWindowTitle(QStringLiteral("Vireo — Agente de impresión"));
    setWindowIcon(QIcon(QStringLiteral(":/assets/icons/vireo_app.ico")));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pages);
    for (QWidget* page : {m_splash, m_pairing, m_shell, m_configError}) m_pages->addWidget(page);
    resize(1100, 720);
    connect(&m_session, &SessionController::stateChanged, this, &RootWindow::refresh);
    connect(&m_busy, &BusyController::stateChanged, this, &RootWindow::refresh);
    if (auto* shell = qobject_cast<AppShell*>(m_shell)) {
        connect(shell, &AppShell::unpairRequested, this, &RootWindow::confirmUnpair);
    }
    if (m_desktop.updates != nullptr) {
        connect(m_desktop.updates, &UpdateController::stateChanged, this, &RootWindow::followUpdates);
    }
    refresh();
}

RootWindow::~RootWindow() = default;

void RootWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (m_shownOnce) return;
    m_shownOnce = true;
    if (m_desktop.tray != nullptr) m_desktop.tray->init();
    // Bound to the root: once it is gone the check does not run. Hidden in
    // the notification area it still does.
    QTimer::singleShot(m_desktop.firstUpdateCheck, this, [this] {
        if (m_desktop.updates != nullptr) spawn(m_desktop.updates->check(), QStringLiteral("UpdateController.check"));
    });
}

UpdateDialog* RootWindow::updateDialog() const { return qobject_cast<UpdateDialog*>(m_updateDialog.data()); }

void RootWindow::followUpdates() {
    // The dialog opens when an update first becomes known; a later finding,
    // even of another version, opens nothing new.
    const bool known = m_desktop.updates->state().available.has_value();
    const bool appeared = known && !m_updateKnown;
    m_updateKnown = known;
    if (!appeared) return;
    auto* dialog = new UpdateDialog(*m_desktop.updates, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    m_updateDialog = dialog;
    dialog->open();
}

QWidget* RootWindow::currentPage() const { return m_pages->currentWidget(); }

void RootWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_busyLayer->setGeometry(rect());
}

void RootWindow::refresh() {
    switch (m_session.state().status) {
        case SessionStatus::bootstrapping: m_pages->setCurrentWidget(m_splash); break;
        case SessionStatus::unauthenticated:
        case SessionStatus::pairing:
        case SessionStatus::pairError:
        case SessionStatus::loadingConfig: m_pages->setCurrentWidget(m_pairing); break;
        case SessionStatus::ready: m_pages->setCurrentWidget(m_shell); break;
        case SessionStatus::configError: m_pages->setCurrentWidget(m_configError); break;
    }
    m_busyLayer->setGeometry(rect());
    m_busyLayer->setVisible(m_busy.state() > 0);
    m_busyLayer->raise();
}

namespace {

struct Confirmation {
    QString objectName;
    QString title;
    QString body;
    QString cancel;
    QString confirm;
    QString confirmName;
    QString confirmStyle;
};

// A modal question with two answers, "cancel" first on every platform so the
// safe answer leads. Closing it any other way answers like "cancel".
QDialog* buildConfirmation(QWidget* parent, const Confirmation& c) {
    auto* dialog = new QDialog(parent);
    dialog->setObjectName(c.objectName);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(c.title);
    auto* column = new QVBoxLayout(dialog);
    auto* title = new QLabel(c.title, dialog);
    typography::heading(18).applyTo(title);
    auto* body = new QLabel(c.body, dialog);
    body->setWordWrap(true);
    typography::body(14, 400, colors::textSecondary).applyTo(body);
    auto* buttons = new QHBoxLayout;
    auto* cancel = new QPushButton(c.cancel, dialog);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setDefault(true);
    auto* confirm = new QPushButton(c.confirm, dialog);
    confirm->setObjectName(c.confirmName);
    confirm->setStyleSheet(c.confirmStyle);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(confirm, &QPushButton::clicked, dialog, &QDialog::accept);
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(confirm);
    column->addWidget(title);
    column->addWidget(body);
    column->addLayout(buttons);
    return dialog;
}

}  // namespace

void RootWindow::confirmUnpair() {
    const Confirmation question{
        QStringLiteral("unpairDialog"),
        tr("¿Desvincular este equipo?"),
        tr("Se revocará la credencial. Habrá que volver a generar un código desde el TPV para reconectarlo."),
        tr("Cancelar"),
        tr("Desvincular"),
        QStringLiteral("confirmButton"),
        QStringLiteral("QPushButton { background: #DC2626; color: white; border: none; border-radius: 8px;"
                       " padding: 8px 16px; }")};
    QDialog* dialog = buildConfirmation(this, question);
    // The dialog closes first; the unpairing then runs without being awaited.
    connect(dialog, &QDialog::accepted, this,
            [this] { spawn(m_session.unpair(), QStringLiteral("RootWindow.unpair")); });
    dialog->open();
}

namespace {

// The quit confirmation is in Spanish only, as the tray menu.
QDialog* buildQuitDialog(QWidget* parent) {
    const Confirmation question{
        QStringLiteral("quitDialog"),
        QStringLiteral("Hay un trabajo de impresión a medias"),
        QStringLiteral("Si sales ahora, ese trabajo queda sin confirmar hasta que vuelvas a abrir el programa. El "
                       "TPV lo verá como pendiente mientras tanto."),
        QStringLiteral("Cancelar"),
        QStringLiteral("Salir de todos modos"),
        QStringLiteral("quitAnywayButton"),
        QStringLiteral("QPushButton { color: #DC2626; font-weight: 600; }")};
    return buildConfirmation(parent, question);
}

}  // namespace

QCoro::Task<bool> RootWindow::confirmQuit() {
    QDialog* dialog = buildQuitDialog(this);
    dialog->open();
    // Closing it any other way (escape, the window's close) answers no.
    // Heard once: the dialog outlives this frame until its deferred
    // deletion, and a later finished must not reach the locals below.
    Latch answered;
    int result = QDialog::Rejected;
    QObject::connect(
        dialog, &QDialog::finished, dialog,
        [&answered, &result](int code) {
            result = code;
            answered.fire();
        },
        Qt::SingleShotConnection);
    co_await answered.wait();
    co_return result == QDialog::Accepted;
}

}  // namespace vireo
