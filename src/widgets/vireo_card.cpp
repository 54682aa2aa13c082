#include "widgets/vireo_card.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "theme/theme.h"

namespace vireo {

VireoCard::VireoCard(QWidget* parent, int padding) : QFrame(parent), m_layout(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("vireoCard"));
    // The faint shadow is a slightly darker bottom edge: a graphics effect on a
    // widget with children repaints them from a stale cache after a resize.
    setStyleSheet(QStringLiteral("#vireoCard { background: white; border: 1px solid #E3E8ED;"
                                 " border-bottom-color: #D5DCE2; border-radius: 12px; }"));
    m_layout->setContentsMargins(padding, padding, padding, padding);
    m_layout->setSpacing(0);
}

VireoCard::~VireoCard() = default;

VireoCardHeader::VireoCardHeader(const QString& title, QWidget* trailing, QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("vireoCardHeader"));
    setStyleSheet(QStringLiteral("#vireoCardHeader { border: none; border-bottom: 1px solid #E3E8ED; }"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(20, 16, 20, 16);
    auto* label = new QLabel(title, this);
    label->setObjectName(QStringLiteral("cardTitle"));
    typography::heading(14.5, colors::text, 700).applyTo(label);
    row->addWidget(label);
    row->addStretch();
    if (trailing != nullptr) row->addWidget(trailing);
}

VireoCardHeader::~VireoCardHeader() = default;

}  // namespace vireo
