/*
 * Stacks a label, a value and a caption inside a card that fills the whole widget, and offers
 * setters that replace their texts. The dot is optional and sits before the label; its owner
 * drives it through dot(). The width comes from the grid alone, so long texts wrap instead of
 * widening the card.
 */
#include "features/dashboard/stat_card.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "theme/theme.h"
#include "widgets/status_dot.h"
#include "widgets/vireo_card.h"

namespace vireo {

StatCard::StatCard(bool withDot, QWidget* parent)
    : QWidget(parent), m_label(new QLabel(this)), m_value(new QLabel(this)), m_caption(new QLabel(this)) {
    // The grid gives every card the same share of the row, whatever its texts.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    auto* card = new VireoCard(this, 18);
    frame->addWidget(card);

    m_label->setObjectName(QStringLiteral("statLabel"));
    m_label->setWordWrap(true);
    typography::label(11.5, 700, colors::textSecondary).applyTo(m_label);
    // Measured after the font is applied, or two lines of another font would set the limit.
    m_label->setMaximumHeight(2 * m_label->fontMetrics().lineSpacing());
    auto* top = new QHBoxLayout();
    top->setSpacing(8);
    if (withDot) {
        m_dot = new StatusDot(colors::danger, false, card);
        m_dot->setObjectName(QStringLiteral("statDot"));
        top->addWidget(m_dot, 0, Qt::AlignVCenter);
    }
    top->addWidget(m_label, 1);

    m_value->setObjectName(QStringLiteral("statValue"));
    m_value->setWordWrap(true);  // a one-column grid may be narrower than "Sin conexión"
    typography::heading(24).applyTo(m_value);
    m_caption->setObjectName(QStringLiteral("statCaption"));
    m_caption->setWordWrap(true);
    typography::body(12, 500, colors::textMuted).applyTo(m_caption);
    // Stays hidden until setCaption gets a text, so cards without one show no empty line.
    m_caption->hide();

    card->body()->setSpacing(8);
    card->body()->addLayout(top);
    card->body()->addWidget(m_value);
    card->body()->addWidget(m_caption);
    // When a neighbour in the row is taller, the spare height goes below the texts.
    card->body()->addStretch();
}

StatCard::~StatCard() = default;

void StatCard::setLabel(const QString& label) { m_label->setText(label); }

void StatCard::setValue(const QString& value) { m_value->setText(value); }

void StatCard::setCaption(const QString& caption) {
    m_caption->setText(caption);
    m_caption->setVisible(!caption.isEmpty());
}

}  // namespace vireo
