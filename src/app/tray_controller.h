#pragma once

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QString>
#include <QSystemTrayIcon>

#include <functional>
#include <memory>
#include <optional>

#include "app/failure_alerts.h"
#include "app/session_state.h"

class QAction;
class QMenu;
class QWidget;

namespace vireo {

class AppLogger;
class JobQueueStore;
class SessionController;

enum class TrayStatus { ok, warn, error };
TrayStatus trayStatusFor(SessionStatus status);
QString trayStatusName(TrayStatus status);

// The agent's icon in the notification area: its look follows the session,
// a press on it brings the window back, closing the window only hides it,
// and "Salir" is the one way out, asking first when a ticket is half done.
// A ticket that did not print shows a notification and leaves the icon in
// the warning colour, naming the problem in the tooltip, until that printer
// sends a ticket again or the operator opens the window.
class TrayController final : public QObject {
    Q_OBJECT

public:
    struct Hooks {
        // Asks whether to quit although a job is half done (true = quit).
        std::function<QCoro::Task<bool>()> confirmQuit;
        // Ends the application; empty: the event loop quits.
        std::function<void()> endApplication;
        // Where the icon files are written; empty: the user's temporary directory.
        QString iconDirectory;
        // Whether the platform has a notification area; absent: asked from Qt.
        std::optional<bool> trayAvailable;
        // Shows a desktop notification; empty: the tray icon's message balloon.
        std::function<void(const QString& title, const QString& message)> notify;
        // The time for the once-a-minute rule of notifications; empty: the steady clock.
        FailureAlerts::Clock clock;
    };

    TrayController(SessionController& session, JobQueueStore& queue, QWidget& window, AppLogger& logger,
                   Hooks hooks, QObject* parent = nullptr);
    ~TrayController() override;

    // Sets up the window and the icon; later calls do nothing.
    void init();
    bool initialised() const { return m_initialised; }
    bool trayAvailable() const { return *m_hooks.trayAvailable; }
    TrayStatus status() const { return m_status; }
    // The icon file the tray shows now (empty before init).
    const QString& iconPath() const { return m_shownIconPath; }
    QSystemTrayIcon& trayIcon() { return *m_tray; }
    QMenu& menu() { return *m_menu; }
    // Tickets that did not print; none without a notification area.
    FailureAlerts* failureAlerts() const { return m_alerts; }

    void showWindow();
    // A notice that is news rather than a problem (what became of an
    // update); nothing without a notification area.
    void showNotice(const QString& title, const QString& message);
    // "Salir": quits, after the confirmation when a job record is pending,
    // closing whatever dialog the window has open.
    QCoro::Task<void> requestQuit();
    // Quits without asking: the installer is about to replace the program.
    QCoro::Task<void> quitNow();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The title, tooltip and menu in the interface language of the moment.
    void retranslate();
    void applyStatus(TrayStatus status);
    // The icon and the tooltip from the session's status and the alerts.
    void refreshLook();
    void showNotification(const QString& title, const QString& message);
    QString iconPathFor(TrayStatus status);
    void onActivated(QSystemTrayIcon::ActivationReason reason);
    void dismissDialogs();

    SessionController& m_session;
    JobQueueStore& m_queue;
    QWidget& m_window;
    AppLogger& m_logger;
    Hooks m_hooks;
    bool m_initialised = false;
    bool m_quitting = false;
    TrayStatus m_sessionStatus = TrayStatus::warn;
    TrayStatus m_status = TrayStatus::warn;  // what the icon shows
    FailureAlerts* m_alerts = nullptr;
    QHash<int, QString> m_iconPaths;
    QString m_shownIconPath;
    std::unique_ptr<QSystemTrayIcon> m_tray;
    std::unique_ptr<QMenu> m_menu;
    QAction* m_show = nullptr;  // owned by the menu
    QAction* m_quit = nullptr;
};

}  // namespace vireo
