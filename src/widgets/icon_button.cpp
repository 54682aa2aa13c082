#include "widgets/icon_button.h"

#include <QEvent>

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

bool IconButton::event(QEvent* event) {
    // Its glyph means nothing read aloud: a screen reader says what the
    // tooltip says, in the interface language of the moment.
    if (event->type() == QEvent::ToolTipChange) setAccessibleName(toolTip());
    return QToolButton::event(event);
}

}  // namespace vireo
