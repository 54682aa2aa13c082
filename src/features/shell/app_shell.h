#pragma once

#include <QPointer>
#include <QWidget>

#include <map>
#include <optional>

#include "core/models/agent_credential.h"

#include "features/shell/screen_factory.h"

class QButtonGroup;
class QHBoxLayout;
class QLabel;
class QStackedWidget;
class QToolButton;

namespace vireo {

class CurrentScreen;
class SessionController;
class StatusDot;

// The frame of a ready session: the sidebar beside the current screen from
// 720 logical pixels, the compact shell (top bar, bottom navigation) below.
class AppShell final : public QWidget {
    Q_OBJECT

public:
    AppShell(SessionController& session, CurrentScreen& current, ScreenFactory screens = {},
             QWidget* parent = nullptr);
    ~AppShell() override;

    bool isCompact() const { return m_compact; }
    // The screen of the current entry.
    QWidget* currentScreenWidget() const { return m_screen; }

Q_SIGNALS:
    void unpairRequested();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void refresh();
    // Shows the current entry's screen, built the first time it is shown.
    void showCurrentScreen();
    // Drops every screen when the session's pairing changed.
    void followSession();
    void setCompact(bool compact);
    QWidget* buildSidebar();
    QWidget* buildTopBar();
    QWidget* buildBottomBar();

    SessionController& m_session;
    CurrentScreen& m_current;
    bool m_compact = false;
    QWidget* m_sidebar;
    QWidget* m_topBar;
    QWidget* m_bottomBar;
    ScreenFactory m_screens;
    QWidget* m_screenHost;
    QPointer<QWidget> m_screen;
    std::map<AppScreen, QPointer<QWidget>> m_built;
    // The pairing the built screens belong to.
    std::optional<AgentCredential> m_screensFor;
    QLabel* m_centerCaption = nullptr;
    QLabel* m_agentCaption = nullptr;
    QLabel* m_centerName = nullptr;
    QLabel* m_agentName = nullptr;
    QLabel* m_connection = nullptr;
    QLabel* m_version = nullptr;
    QLabel* m_topTitle = nullptr;
    QLabel* m_topAgent = nullptr;
    QToolButton* m_unpairLink = nullptr;
    QToolButton* m_menu = nullptr;
    StatusDot* m_sideDot = nullptr;
    StatusDot* m_topDot = nullptr;
    QButtonGroup* m_sideEntries = nullptr;
    QButtonGroup* m_bottomEntries = nullptr;
};

}  // namespace vireo
