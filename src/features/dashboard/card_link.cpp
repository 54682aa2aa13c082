/*
 * Makes a link button whose chevron icon is drawn from the icon font at two pixel densities.
 */
#include "features/dashboard/card_link.h"

#include <QPainter>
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
    for (const qreal ratio : {1.0, 2.0}) {
        QPixmap chevron(QSize(kGlyph, kGlyph) * ratio);
        chevron.fill(Qt::transparent);
        QPainter painter(&chevron);
        painter.setFont(iconFont(kGlyph * ratio));
        painter.setPen(colors::brandText);
        painter.drawText(chevron.rect(), Qt::AlignCenter, QString(QChar(0xE5CC)));  // chevron_right
        // Painting has to be finished before the pixmap is copied into the icon.
        painter.end();
        // Set after drawing, so the painter worked in plain pixels with the enlarged font; the
        // 32-pixel chevron then counts as 16 wide.
        chevron.setDevicePixelRatio(ratio);
        icon.addPixmap(chevron);
    }
    link->setIcon(icon);
    link->setIconSize(QSize(kGlyph, kGlyph));
    return link;
}

}  // namespace vireo
