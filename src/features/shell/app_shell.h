#pragma once

#include <QWidget>

class QButtonGroup;
class QHBoxLayout;
class QLabel;
class QStackedWidget;
class QToolButton;

namespace vireo {

class CurrentScreen;
class PlaceholderScreen;
class SessionController;
class StatusDot;

// The frame of a ready session: the sidebar beside the current screen from
// 720 logical pixels, the compact shell (top bar, bottom navigation) below.
class AppShell final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kCompactBelow = 720;

    AppShell(SessionController& session, CurrentScreen& current, QWidget* parent = nullptr);
    ~AppShell() override;

    bool isCompact() const { return m_compact; }

Q_SIGNALS:
    void unpairRequested();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void refresh();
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
    PlaceholderScreen* m_screen;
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
