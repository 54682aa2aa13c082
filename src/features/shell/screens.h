#pragma once

#include <QWidget>

#include <chrono>
#include <functional>

class QLabel;
class QPushButton;

namespace vireo {

class SessionController;
class VisibleTicker;

// Dark backdrop with a spinner: the session is starting.
class SplashScreen final : public QWidget {
    Q_OBJECT

public:
    explicit SplashScreen(QWidget* parent = nullptr);
    ~SplashScreen() override;

    VisibleTicker& spinner() { return *m_spinner; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_angle = 0;
    VisibleTicker* m_spinner;
};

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
    QPushButton* m_retry;
};

// Stands for a screen that is not built yet: it names the screen, nothing more.
class PlaceholderScreen final : public QWidget {
    Q_OBJECT

public:
    explicit PlaceholderScreen(QWidget* parent = nullptr);
    ~PlaceholderScreen() override;
    void setName(const QString& name);

private:
    QLabel* m_name;
};

// Shown in place of a screen whose construction failed: a plain pale red box
// with "Error de interfaz: " and the error's text.
class ErrorBox final : public QWidget {
    Q_OBJECT

public:
    explicit ErrorBox(const QString& error, QWidget* parent = nullptr);
    ~ErrorBox() override;
};

// Builds a screen; a failure is reported and an ErrorBox takes its place.
QWidget* buildScreen(const std::function<QWidget*()>& build, QWidget* parent);

// A circular progress indicator in the brand colour.
void paintSpinner(QPainter& painter, const QPointF& centre, qreal radius, int angle);
// One turn a second at 30 frames a second: smooth to the eye at half the
// wake-ups of a 60 Hz animation.
inline constexpr std::chrono::milliseconds kSpinnerFrame{33};
inline constexpr int kSpinnerStep = 12;  // degrees per frame

}  // namespace vireo
