#pragma once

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

}  // namespace vireo
