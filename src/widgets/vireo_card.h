#pragma once

#include <QFrame>

class QVBoxLayout;

namespace vireo {

// White box with rounded corners, a thin border and a faint shadow.
class VireoCard final : public QFrame {
    Q_OBJECT

public:
    explicit VireoCard(QWidget* parent = nullptr, int padding = 0);
    ~VireoCard() override;

    QVBoxLayout* body() const { return m_layout; }

private:
    QVBoxLayout* m_layout;
};

}  // namespace vireo
