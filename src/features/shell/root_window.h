#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <chrono>

#include "features/shell/screen_factory.h"

class QStackedWidget;

namespace vireo {

class AppShell;
class BusyLayer;
class BusyController;
class ConfigErrorScreen;
class CurrentScreen;
class KitDialog;
class LocaleController;
class PairingScreen;
class SessionController;
class SplashScreen;
class TrayController;
class UpdateController;
class UpdateDialog;

// What the root starts besides the screens: the tray when it first shows,
// and the automatic update check a while later.
struct RootDesktop {
    TrayController* tray = nullptr;
    UpdateController* updates = nullptr;
    LocaleController* locale = nullptr;  // the pairing screen's language switch
    std::chrono::milliseconds firstUpdateCheck{5000};
    // The screens behind the navigation; without it every entry shows its name.
    ScreenFactory screens = {};
};

// The top-level window: the screen chosen by the session status, the busy
// layer over it, and the unpair confirmation.
class RootWindow final : public QWidget {
    Q_OBJECT

public:
    RootWindow(SessionController& session, BusyController& busy, CurrentScreen& current, RootDesktop desktop = {},
               QWidget* parent = nullptr);
    ~RootWindow() override;

    QWidget* currentPage() const;
    BusyLayer* busyLayer() const { return m_busyLayer; }
    // Opens the unpair confirmation (also from the shells' links).
    void confirmUnpair();
    // Asks whether to quit although a print job is half done (true = quit).
    QCoro::Task<bool> confirmQuit();
    UpdateDialog* updateDialog() const;
    // The tray is made after the window (it works on it); set before showing.
    void setTray(TrayController* tray) { m_desktop.tray = tray; }
    // Starts what the window's first showing starts (the tray, the first
    // update check) without showing it: the agent begins in the notification
    // area. Where there is none, the window is shown minimised instead, so
    // that the operator can still reach it.
    void startInBackground();

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void startDesktop();
    void refresh();
    void followUpdates();
    // The window's first size: the usual one, shrunk to the screen it opens on.
    void fitToScreen();

    SessionController& m_session;
    BusyController& m_busy;
    QStackedWidget* m_pages;
    QWidget* m_splash;
    QWidget* m_pairing;
    QWidget* m_shell;
    QWidget* m_configError;
    CurrentScreen& m_current;
    BusyLayer* m_busyLayer;
    RootDesktop m_desktop;
    bool m_shownOnce = false;
    bool m_updateKnown = false;
    QPointer<QWidget> m_updateDialog;
};

}  // namespace vireo
