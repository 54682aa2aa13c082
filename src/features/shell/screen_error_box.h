#pragma once

#include <QWidget>

#include <functional>

namespace vireo {

// Shown in place of a screen whose construction failed: a plain pale red box
// with "Error de interfaz: " and the error's text.
class ScreenErrorBox final : public QWidget {
    Q_OBJECT

public:
    explicit ScreenErrorBox(const QString& error, QWidget* parent = nullptr);
    ~ScreenErrorBox() override;
};

// Builds a screen; a failure is reported and a ScreenErrorBox takes its place.
QWidget* buildScreen(const std::function<QWidget*()>& build, QWidget* parent);

}  // namespace vireo
