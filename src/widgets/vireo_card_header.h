#pragma once

#include <QFrame>

class QLabel;

namespace vireo {

// A card's title row: the title at the start, a trailing element at the end.
class VireoCardHeader final : public QFrame {
    Q_OBJECT

public:
    explicit VireoCardHeader(const QString& title, QWidget* trailing = nullptr, QWidget* parent = nullptr);
    ~VireoCardHeader() override;

    // For a change of the interface language.
    void setTitle(const QString& title);

private:
    QLabel* m_title;
};

}  // namespace vireo
