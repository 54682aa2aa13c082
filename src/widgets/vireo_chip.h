#pragma once

#include <QLabel>
#include <QPushButton>

namespace vireo {

// A selectable tile; the selection is the caller's state.
class VireoChip final : public QPushButton {
    Q_OBJECT

public:
    explicit VireoChip(const QString& label, bool selected = false, QWidget* parent = nullptr);
    ~VireoChip() override;

    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }

private:
    bool m_selected = false;
};

// A pill-shaped label in the given colours.
class VireoBadge final : public QLabel {
    Q_OBJECT

public:
    VireoBadge(const QString& label, const QColor& color, const QColor& background, QWidget* parent = nullptr);
    ~VireoBadge() override;
};

}  // namespace vireo
