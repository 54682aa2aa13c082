#include "widgets/vireo_chip.h"

#include "theme/theme.h"

namespace vireo {

VireoChip::VireoChip(const QString& label, bool selected, QWidget* parent) : QPushButton(label, parent) {
    setFont(typography::body(13, 600).font);
    setCursor(Qt::PointingHandCursor);
    // Focus from the keyboard only: a click leaves no focus frame behind.
    setFocusPolicy(Qt::TabFocus);
    setKitRole(this, "chip");
    setSelected(selected);
}

VireoChip::~VireoChip() = default;

void VireoChip::setSelected(bool selected) {
    m_selected = selected;
    setStyleFlag(this, "selected", selected);
}

}  // namespace vireo
