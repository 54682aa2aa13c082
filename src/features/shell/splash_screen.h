#pragma once

#include <QWidget>

namespace vireo {

class Spinner;

// Dark backdrop with a spinner: the session is starting.
class SplashScreen final : public QWidget {
    Q_OBJECT

public:
    explicit SplashScreen(QWidget* parent = nullptr);
    ~SplashScreen() override;

    Spinner* spinner() const { return m_spinner; }

private:
    Spinner* m_spinner;
};

}  // namespace vireo
