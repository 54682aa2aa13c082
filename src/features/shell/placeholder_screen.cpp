/*
 * Shows a single heading at the top left of an otherwise blank page.
 */
#include "features/shell/placeholder_screen.h"

#include <QLabel>
#include <QVBoxLayout>

#include "theme/theme.h"

namespace vireo {

PlaceholderScreen::PlaceholderScreen(QWidget* parent) : QWidget(parent), m_name(new QLabel(this)) {
    setObjectName(QStringLiteral("placeholderScreen"));
    m_name->setObjectName(QStringLiteral("placeholderName"));
    typography::heading(25).applyTo(m_name);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(44, 36, 44, 36);
    column->addWidget(m_name);
    // The stretch takes the remaining height and so holds the name at the top; the label stays
    // empty until setName() is called.
    column->addStretch();
}

PlaceholderScreen::~PlaceholderScreen() = default;

void PlaceholderScreen::setName(const QString& name) { m_name->setText(name); }

}  // namespace vireo
