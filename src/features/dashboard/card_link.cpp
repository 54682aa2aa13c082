#include "features/dashboard/card_link.h"

#include <QPushButton>

#include "theme/theme.h"

namespace vireo {

QPushButton* createCardLink(QWidget* parent) {
    auto* link = new QPushButton(parent);
    link->setCursor(Qt::PointingHandCursor);
    setKitRole(link, "link");
    // Right to left puts the icon after the text.
    link->setLayoutDirection(Qt::RightToLeft);
    constexpr int kGlyph = 16;
    QIcon icon;
    addGlyph(icon, QChar(0xE5CC), colors::brandText, kGlyph);  // chevron_right
    link->setIcon(icon);
    link->setIconSize(QSize(kGlyph, kGlyph));
    return link;
}

}  // namespace vireo
