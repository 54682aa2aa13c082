#pragma once

#include <QPushButton>

#include <functional>

namespace vireo {

// The brand button. Without an action it is drawn at 45 % opacity and does
// not react; a caller shows progress by changing the label and the action.
class VireoButton final : public QPushButton {
    Q_OBJECT

public:
    // danger: a destructive confirmation, the primary look in the danger colour.
    enum class Variant { primary, ghost, danger };

    explicit VireoButton(const QString& label, Variant variant = Variant::primary, QChar icon = {},
                         QWidget* parent = nullptr);
    ~VireoButton() override;

    void setAction(std::function<void()> action);
    void setExpand(bool expand);
    bool hasAction() const { return static_cast<bool>(m_action); }

private:
    void refresh();

    Variant m_variant;
    QChar m_icon;
    std::function<void()> m_action;
};

}  // namespace vireo
