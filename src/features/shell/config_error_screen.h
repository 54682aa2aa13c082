#pragma once

#include <QWidget>

class QLabel;

namespace vireo {

class SessionController;
class VireoButton;

// The configuration could not be loaded: the message and a retry.
class ConfigErrorScreen final : public QWidget {
    Q_OBJECT

public:
    explicit ConfigErrorScreen(SessionController& session, QWidget* parent = nullptr);
    ~ConfigErrorScreen() override;

    void refresh();

protected:
    void changeEvent(QEvent* event) override;

private:
    SessionController& m_session;
    QLabel* m_title;
    QLabel* m_message;
    QLabel* m_nextAttempt;
    VireoButton* m_retry;
};

}  // namespace vireo
