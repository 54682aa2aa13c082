#pragma once

#include <QWidget>

class QLabel;

namespace vireo {

class SessionController;
class VireoButton;

// The configuration could not be loaded: the message, the TPV being tried,
// a retry, and a way to unpair (a technician re-pairs without the command
// line).
class ConfigErrorScreen final : public QWidget {
    Q_OBJECT

public:
    explicit ConfigErrorScreen(SessionController& session, QWidget* parent = nullptr);
    ~ConfigErrorScreen() override;

    void refresh();

Q_SIGNALS:
    void unpairRequested();

protected:
    void changeEvent(QEvent* event) override;

private:
    SessionController& m_session;
    QLabel* m_title;
    QLabel* m_message;
    QLabel* m_nextAttempt;
    QLabel* m_origin;
    VireoButton* m_retry;
    VireoButton* m_unpair;
};

}  // namespace vireo
