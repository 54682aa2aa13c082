#pragma once

#include <QFrame>

class QLabel;

namespace vireo {

// The pale red box that tells the operator what went wrong, in red, wrapped
// to its width.
class ErrorBanner final : public QFrame {
    Q_OBJECT

public:
    explicit ErrorBanner(QWidget* parent = nullptr);
    ~ErrorBanner() override;

    void setMessage(const QString& message);
    QLabel* label() const { return m_text; }

private:
    QLabel* m_text;
};

}  // namespace vireo
