/*
 * Fixes a frame at one pixel high and picks its kit role by tone at construction.
 */
#include "widgets/divider.h"

#include "theme/theme.h"

namespace vireo {

Divider::Divider(Tone tone, QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("divider"));
    setFixedHeight(1);
    setKitRole(this, tone == Tone::dark ? "dividerOnDark" : "divider");
}

Divider::~Divider() = default;

}  // namespace vireo
