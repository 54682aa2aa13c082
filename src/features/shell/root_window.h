#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace vireo {

class SessionController;

// The top-level window. It chooses what to show from the session status;
// until the screens exist it names the one that belongs to each status.
class RootWindow final : public QWidget {
    Q_OBJECT

public:
    explicit RootWindow(SessionController& session, QWidget* parent = nullptr);
    ~RootWindow() override;

private:
    void refresh();

    SessionController& m_session;
    QLabel* m_screen;
    QLabel* m_detail;
    QPushButton* m_retry;
};

}  // namespace vireo
