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

// A card's title row: the title at the start, a trailing element at the end.
class VireoCardHeader final : public QFrame {
    Q_OBJECT

public:
    explicit VireoCardHeader(const QString& title, QWidget* trailing = nullptr, QWidget* parent = nullptr);
    ~VireoCardHeader() override;
};

}  // namespace vireo
