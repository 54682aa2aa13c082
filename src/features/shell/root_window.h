#pragma once

#include <QWidget>

class QStackedWidget;

namespace vireo {

class AppShell;
class BusyController;
class ConfigErrorScreen;
class CurrentScreen;
class PairingScreen;
class SessionController;
class SplashScreen;

// Covers the window while a busy operation runs: dims it and takes every
// pointer input.
class BusyLayer final : public QWidget {
    Q_OBJECT

public:
    explicit BusyLayer(QWidget* parent);
    ~BusyLayer() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    int m_angle = 0;
};

// The top-level window: the screen chosen by the session status, the busy
// layer over it, and the unpair confirmation.
class RootWindow final : public QWidget {
    Q_OBJECT

public:
    RootWindow(SessionController& session, BusyController& busy, CurrentScreen& current, QWidget* parent = nullptr);
    ~RootWindow() override;

    QWidget* currentPage() const;
    BusyLayer* busyLayer() const { return m_busyLayer; }
    // Opens the unpair confirmation (also from the shells' links).
    void confirmUnpair();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();

    SessionController& m_session;
    BusyController& m_busy;
    QStackedWidget* m_pages;
    QWidget* m_splash;
    QWidget* m_pairing;
    QWidget* m_shell;
    QWidget* m_configError;
    BusyLayer* m_busyLayer;
};

}  // namespace vireo
