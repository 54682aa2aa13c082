#include "widgets/icon_button.h"

#include "theme/theme.h"

namespace vireo {

IconButton::IconButton(QChar glyph, Tone tone, QWidget* parent, int size) : QToolButton(parent) {
    setText(QString(glyph));
    setFont(iconFont(size));
    setCursor(Qt::PointingHandCursor);
    setAutoRaise(true);
    setKitRole(this, tone == Tone::danger ? "dangerIcon" : "icon");
}

IconButton::~IconButton() = default;

}  // namespace vireo
