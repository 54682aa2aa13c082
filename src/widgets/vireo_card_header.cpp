/*
 * Lays out a title and an optional widget in one row, with a stretch between them that pushes the
 * widget to the far edge.
 */
#include "widgets/vireo_card_header.h"

#include <QHBoxLayout>
#include <QLabel>

#include "theme/theme.h"

namespace vireo {

VireoCardHeader::VireoCardHeader(const QString& title, QWidget* trailing, QWidget* parent)
    : QFrame(parent), m_title(new QLabel(title, this)) {
    setObjectName(QStringLiteral("vireoCardHeader"));
    setKitRole(this, "cardHeader");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(20, 16, 20, 16);
    m_title->setObjectName(QStringLiteral("cardTitle"));
    typography::heading(14.5, colors::text, 700).applyTo(m_title);
    row->addWidget(m_title);
    row->addStretch();
    // The layout makes `trailing` a child of this header, which then deletes it; with null the
    // title stands alone.
    if (trailing != nullptr) row->addWidget(trailing);
}

VireoCardHeader::~VireoCardHeader() = default;

void VireoCardHeader::setTitle(const QString& title) { m_title->setText(title); }

}  // namespace vireo
