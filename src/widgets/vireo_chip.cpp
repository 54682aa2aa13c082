#include "widgets/vireo_chip.h"

#include "theme/theme.h"

namespace vireo {

VireoChip::VireoChip(const QString& label, bool selected, QWidget* parent) : QPushButton(label, parent) {
    setFont(typography::body(13, 600).font);
    setCursor(Qt::PointingHandCursor);
    setSelected(selected);
}

VireoChip::~VireoChip() = default;

void VireoChip::setSelected(bool selected) {
    m_selected = selected;
    setStyleSheet(selected ? QStringLiteral("QPushButton { background: #EAF6FC; color: #0077B3; border: 1px solid #0087CC;"
                                            " border-radius: 8px; padding: 9px 15px; }")
                           : QStringLiteral("QPushButton { background: white; color: #516272; border: 1px solid #E3E8ED;"
                                            " border-radius: 8px; padding: 9px 15px; }"));
}

VireoBadge::VireoBadge(const QString& label, const QColor& color, const QColor& background, QWidget* parent)
    : QLabel(label, parent) {
    setFont(typography::label(11.5, 700).font);
    setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: 10px; padding: 4px 10px; }")
                      .arg(color.name(), background.name()));
}

VireoBadge::~VireoBadge() = default;

}  // namespace vireo
