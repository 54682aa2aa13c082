/*
 * Holds one wrapping label in a padded frame; setMessage() replaces the text and leaves the
 * banner's visibility as it is.
 */
#include "widgets/error_banner.h"

#include <QLabel>
#include <QVBoxLayout>

#include "theme/theme.h"

namespace vireo {

ErrorBanner::ErrorBanner(QWidget* parent) : QFrame(parent), m_text(new QLabel(this)) {
    setKitRole(this, "errorBanner");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 10, 12, 10);
    m_text->setWordWrap(true);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);  // a technician may copy it
    // applyTo() also switches the label to plain text, so markup in a message shows as typed.
    typography::body(13, 600, colors::danger).applyTo(m_text);
    layout->addWidget(m_text);
}

ErrorBanner::~ErrorBanner() = default;

void ErrorBanner::setMessage(const QString& message) { m_text->setText(message); }

}  // namespace vireo
