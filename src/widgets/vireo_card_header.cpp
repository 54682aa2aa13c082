#include "widgets/vireo_card_header.h"

#include <QHBoxLayout>
#include <QLabel>

#include "theme/theme.h"

namespace vireo {

VireoCardHeader::VireoCardHeader(const QString& title, QWidget* trailing, QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("vireoCardHeader"));
    setKitRole(this, "cardHeader");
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
