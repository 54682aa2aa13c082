#pragma once

#include <QObject>

namespace vireo {

// In this order: the compact navigation bar uses it as its index.
enum class AppScreen { dashboard, printers, templates, activity, settings };

// The screen the shell shows; any screen may switch it. Not stored.
class CurrentScreen final : public QObject {
    Q_OBJECT

public:
    explicit CurrentScreen(QObject* parent = nullptr) : QObject(parent) {}

    AppScreen state() const { return m_screen; }
    void set(AppScreen screen) {
        m_screen = screen;
        Q_EMIT stateChanged();
    }

Q_SIGNALS:
    void stateChanged();

private:
    AppScreen m_screen = AppScreen::dashboard;
};

}  // namespace vireo
