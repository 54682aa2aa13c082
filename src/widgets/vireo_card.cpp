#include "widgets/vireo_card.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "theme/theme.h"

namespace vireo {

VireoCard::VireoCard(QWidget* parent, int padding) : QFrame(parent), m_layout(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("vireoCard"));
    setStyleSheet(QStringLiteral("#vireoCard { background: white; border: 1px solid #E3E8ED; border-radius: 12px; }"));
    m_layout->setContentsMargins(padding, padding, padding, padding);
    m_layout->setSpacing(0);
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setColor(QColor(0x10, 0x18, 0x20, 13));  // 5 %
    shadow->setOffset(0, 1);
    shadow->setBlurRadius(2);
    setGraphicsEffect(shadow);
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
