/*
 * Shows one badge built from printerHealthMeta(), or hides itself while there is no value.
 * setHealth() and a language change both lead to rebuild(), which replaces the badge instead of
 * altering it.
 */
#include "widgets/printer_health_chip.h"

#include <QEvent>
#include <QHBoxLayout>

#include "theme/status_meta.h"
#include "widgets/vireo_badge.h"

namespace vireo {

PrinterHealthChip::PrinterHealthChip(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("printerHealth"));
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(0);
    setVisible(false);
}

PrinterHealthChip::~PrinterHealthChip() = default;

void PrinterHealthChip::setHealth(std::optional<PrinterHealth> health) {
    if (health == m_health && (m_badge != nullptr) == health.has_value()) return;
    m_health = health;
    rebuild();
}

QString PrinterHealthChip::text() const { return m_badge != nullptr ? m_badge->text() : QString(); }

void PrinterHealthChip::changeEvent(QEvent* event) {
    // The badge keeps the label it was built with, so a new language needs a new badge.
    if (event->type() == QEvent::LanguageChange && m_health) rebuild();
    QWidget::changeEvent(event);
}

void PrinterHealthChip::rebuild() {
    // The badge takes its colours when built, so a new answer gets a new one.
    delete m_badge;
    // Cleared at once, since text() and setHealth() read it and no new badge follows when the
    // value is empty.
    m_badge = nullptr;
    if (m_health) {
        const StatusMeta meta = printerHealthMeta(*m_health);
        m_badge = new VireoBadge(meta.label, meta.color, meta.background, this);
        m_badge->setObjectName(QStringLiteral("printerHealthBadge"));
        layout()->addWidget(m_badge);
    }
    setVisible(m_health.has_value());
}

}  // namespace vireo
