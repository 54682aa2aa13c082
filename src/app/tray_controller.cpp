#include "app/tray_controller.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPointer>
#include <QWidget>

#include "app/session_controller.h"
#include "core/platform/durable_file.h"
#include "core/services/app_logger.h"
#include "core/storage/job_queue_store.h"
#include "core/utils/error_info.h"
#include "core/utils/file_io.h"
#include "core/utils/finish_for.h"
#include "core/utils/paths.h"
#include "core/utils/unhandled.h"

namespace vireo {
namespace {

const QString kTag = QStringLiteral("TrayController");

QString assetName(TrayStatus status) { return QStringLiteral("tray_") + trayStatusName(status); }

// Whether a job record is pending when "Salir" is chosen.
struct PendingRead {
    bool pending = false;
    std::optional<QString> failure;  // why the record could not be read
};

QCoro::Task<PendingRead> pendingRecord(JobQueueStore& queue) {
    PendingRead read;
    try {
        read.pending = (co_await queue.read()).has_value();
    } catch (...) {
        // A record that cannot be read may still be a ticket half done: the
        // operator is asked, as for one that can.
        read.failure = ErrorInfo::from(std::current_exception()).text;
        read.pending = true;
    }
    co_return read;
}

// The operator's answer to the quit question; the question is kept (a copy)
// while it is asked.
QCoro::Task<bool> operatorAnswer(std::function<QCoro::Task<bool>()> confirm) {
    QCoro::Task<bool> asking = confirm();
    co_return co_await std::move(asking);
}

}  // namespace

TrayStatus trayStatusFor(SessionStatus status) {
    switch (status) {
        case SessionStatus::ready: return TrayStatus::ok;
        case SessionStatus::bootstrapping:
        case SessionStatus::pairing:
        case SessionStatus::loadingConfig: return TrayStatus::warn;
        case SessionStatus::unauthenticated:
        case SessionStatus::pairError:
        case SessionStatus::configError: break;
    }
    return TrayStatus::error;
}

QString trayStatusName(TrayStatus status) {
    switch (status) {
        case TrayStatus::ok: return QStringLiteral("ok");
        case TrayStatus::warn: return QStringLiteral("warn");
        case TrayStatus::error: break;
    }
    return QStringLiteral("error");
}

TrayController::TrayController(SessionController& session, JobQueueStore& queue, QWidget& window, AppLogger& logger,
                               Hooks hooks, QObject* parent)
    : QObject(parent),
      m_session(session),
      m_queue(queue),
      m_window(window),
      m_logger(logger),
      m_hooks(std::move(hooks)),
      m_tray(std::make_unique<QSystemTrayIcon>()),
      m_menu(std::make_unique<QMenu>()) {
    // The user's own folder: in the shared temporary folder another user
    // could put a file of their choosing under the name first.
    if (m_hooks.iconDirectory.isEmpty()) m_hooks.iconDirectory = appSupportDirectory() + QStringLiteral("/tray");
    if (!m_hooks.trayAvailable) m_hooks.trayAvailable = QSystemTrayIcon::isSystemTrayAvailable();
    if (!m_hooks.endApplication) m_hooks.endApplication = [] { QCoreApplication::quit(); };
    // Failures are told through the notification area: without one nothing
    // changes.
    if (*m_hooks.trayAvailable) {
        m_alerts = new FailureAlerts(m_session.activityFeed(), m_hooks.clock, this);
        connect(m_alerts, &FailureAlerts::changed, this, &TrayController::refreshLook);
        connect(m_alerts, &FailureAlerts::notificationDue, this, &TrayController::showNotification);
    }
    // The session's current state at once, then every change.
    connect(&m_session, &SessionController::stateChanged, this,
            [this] { applyStatus(trayStatusFor(m_session.state().status)); });
    applyStatus(trayStatusFor(m_session.state().status));
}

TrayController::~TrayController() {
    if (m_initialised) m_window.removeEventFilter(this);
}

void TrayController::init() {
    if (m_initialised) return;
    m_initialised = true;
    m_window.installEventFilter(this);
    // The process lives on in the notification area with no window shown.
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) app->setQuitOnLastWindowClosed(false);

    m_show = m_menu->addAction(QString());
    m_show->setObjectName(QStringLiteral("show"));
    connect(m_show, &QAction::triggered, this, &TrayController::showWindow);
    m_menu->addSeparator();
    m_quit = m_menu->addAction(QString());
    m_quit->setObjectName(QStringLiteral("quit"));
    connect(m_quit, &QAction::triggered, this, [this] { spawn(requestQuit(), QStringLiteral("TrayController.quit")); });
    retranslate();
    // A right press pops this menu up (the platform does it).
    m_tray->setContextMenu(m_menu.get());
    connect(m_tray.get(), &QSystemTrayIcon::activated, this, &TrayController::onActivated);
    m_tray->show();
}

void TrayController::retranslate() {
    m_window.setWindowTitle(tr("Vireo — Agente de impresión"));
    m_show->setText(tr("Abrir"));
    m_quit->setText(tr("Salir"));
    refreshLook();
}

void TrayController::onActivated(QSystemTrayIcon::ActivationReason reason) {
    if (reason == QSystemTrayIcon::Trigger) showWindow();
}

void TrayController::applyStatus(TrayStatus status) {
    m_sessionStatus = status;
    refreshLook();
}

void TrayController::refreshLook() {
    const bool problems = m_alerts != nullptr && !m_alerts->problems().isEmpty();
    // A failed ticket warns; a session in error stays in error.
    m_status = problems && m_sessionStatus == TrayStatus::ok ? TrayStatus::warn : m_sessionStatus;
    if (!m_initialised) return;
    const QString path = iconPathFor(m_status);
    if (path != m_shownIconPath) {
        m_shownIconPath = path;
        m_tray->setIcon(QIcon(path));
    }
    QString tip = tr("Vireo — Agente de impresión");
    if (problems) tip += QLatin1Char('\n') + m_alerts->lastProblemText();
    m_tray->setToolTip(tip);
}

void TrayController::showNotification(const QString& title, const QString& message) {
    if (!m_initialised) return;
    if (m_hooks.notify) {
        m_hooks.notify(title, message);
    } else {
        m_tray->showMessage(title, message, QSystemTrayIcon::Warning);
    }
}

void TrayController::showNotice(const QString& title, const QString& message) {
    if (!m_initialised || !trayAvailable()) return;
    if (m_hooks.notify) {
        m_hooks.notify(title, message);
    } else {
        m_tray->showMessage(title, message, QSystemTrayIcon::Information);
    }
}

QString TrayController::iconPathFor(TrayStatus status) {
    if (const auto cached = m_iconPaths.constFind(int(status)); cached != m_iconPaths.constEnd()) return *cached;
    const QString asset = QStringLiteral(":/assets/tray/") + assetName(status) + QStringLiteral(".ico");
    const QString target = QDir(m_hooks.iconDirectory).filePath(QStringLiteral("vireo_") + assetName(status) +
                                                                 QStringLiteral(".ico"));
    QFile source(asset);
    QString failure;
    if (!source.open(QIODevice::ReadOnly)) {
        failure = source.errorString();
    } else if (!makePrivateDirectory(m_hooks.iconDirectory)) {
        failure = QStringLiteral("no se pudo crear la carpeta");
    } else {
        const QByteArray bytes = source.readAll();
        failure = QString::fromStdString(
            writeFileDurably(std::filesystem::path(target.toStdU16String()),
                             std::string_view(bytes.constData(), size_t(bytes.size()))));
    }
    if (!failure.isEmpty()) {
        // The icon is then shown from inside the program; it is tried again
        // for the next change of status.
        m_logger.warn(kTag, QStringLiteral("no se pudo escribir el icono %1: %2").arg(target, failure));
        return asset;
    }
    m_iconPaths.insert(int(status), target);
    return target;
}

void TrayController::showWindow() {
    if (m_window.isMinimized()) m_window.showNormal();
    m_window.show();
    m_window.raise();
    m_window.activateWindow();
}

QCoro::Task<void> TrayController::requestQuit() {
    return finishFor(this, pendingRecord(m_queue), [this](const PendingRead& read) -> QCoro::Task<void> {
        if (read.failure) {
            m_logger.warn(kTag, QStringLiteral("no se pudo leer el trabajo pendiente al salir: ") + *read.failure);
        }
        if (!read.pending) return quitNow();
        showWindow();
        if (!m_hooks.confirmQuit) return quitNow();
        return finishFor(this, operatorAnswer(m_hooks.confirmQuit),
                         [this](bool quit) { return quit ? quitNow() : nothingToWaitFor(); });
    });
}

QCoro::Task<void> TrayController::quitNow() {
    // A "Salir" chosen again while the first was asking (the question may
    // lie under a dialog opened since) asks anew; whichever ends first ends
    // the application, once.
    if (m_quitting) return nothingToWaitFor();
    m_quitting = true;
    // An open dialog would refuse the application's quit (a mandatory
    // update cannot be closed) and outlive the hidden window.
    dismissDialogs();
    // Whatever awaited those dialogs resumes on the event loop: it runs
    // before the loop ends rather than being dropped with it. finishFor
    // gives it that turn.
    return finishFor(this, nothingToWaitFor(), [this] {
        m_window.close();
        m_hooks.endApplication();
    });
}

void TrayController::dismissDialogs() {
    QList<QPointer<QDialog>> open;
    for (QDialog* dialog : m_window.findChildren<QDialog*>()) {
        if (dialog->isVisible()) open.append(dialog);
    }
    // Children come after their parents in the list: a dialog opened from
    // another one goes first. done() rather than reject(), which a dialog may
    // refuse; finished is emitted either way, so no one waits for good.
    for (auto it = open.crbegin(); it != open.crend(); ++it) {
        if (*it && (*it)->isVisible()) (*it)->done(QDialog::Rejected);
    }
}

bool TrayController::eventFilter(QObject* watched, QEvent* event) {
    // The application hands every window LanguageChange when the interface
    // language changes, shown or hidden in the notification area: the tray's
    // texts change with the main window's.
    if (watched == &m_window && event->type() == QEvent::LanguageChange) retranslate();
    // The operator has the window in front of them: what the icon warned of
    // has been seen.
    if (watched == &m_window && m_alerts != nullptr &&
        (event->type() == QEvent::Show || event->type() == QEvent::WindowActivate)) {
        m_alerts->acknowledge();
    }
    if (watched == &m_window && event->type() == QEvent::Close && !m_quitting) {
        event->ignore();
        // Without a notification area a hidden window could not be brought
        // back: it is minimised instead.
        if (*m_hooks.trayAvailable) {
            m_window.hide();
        } else {
            m_window.showMinimized();
        }
        return true;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace vireo
