#include "widgets/vireo_card.h"

#include <QVBoxLayout>

#include "theme/theme.h"

namespace vireo {

VireoCard::VireoCard(QWidget* parent, int padding) : QFrame(parent), m_layout(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("vireoCard"));
    // The faint shadow is a slightly darker bottom edge: a graphics effect on a
    // widget with children repaints them from a stale cache after a resize.
    setKitRole(this, "card");
    m_layout->setContentsMargins(padding, padding, padding, padding);
    m_layout->setSpacing(0);
}

VireoCard::~VireoCard() = default;

}  // namespace vireo
