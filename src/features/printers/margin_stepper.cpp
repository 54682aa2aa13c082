/*
 * Shows a printer margin in a read-only box between a minus and a plus button. A click does not
 * move the shown value by itself: step works out the wanted number and emits it, and the box
 * changes only when the owner calls setValue. An owner that ignores the signal therefore leaves
 * the stepper as it was.
 */
#include "features/printers/margin_stepper.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <algorithm>

#include "theme/theme.h"
#include "widgets/icon_button.h"

namespace vireo::printers {
namespace {

constexpr QChar kMinusGlyph(0xE15B);  // remove
constexpr QChar kPlusGlyph(0xE145);   // add

// The value in a box drawn with the input border, so that it reads as the
// same family as the text fields around it.
class MarginBox final : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(colors::lines, 1));
        painter.setBrush(colors::surface);
        // Half a pixel inwards puts the one-pixel pen on whole pixels, so the border stays sharp
        // and is not cut at the widget's edge.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        // QLabel::paintEvent opens its own painter on this widget, and two may not be active at
        // once.
        painter.end();
        QLabel::paintEvent(event);
    }
};

}  // namespace

MarginStepper::MarginStepper(const QString& name, qint64 dots, QWidget* parent)
    : QWidget(parent),
      m_minus(new IconButton(kMinusGlyph, IconButton::Tone::normal, this)),
      m_box(new MarginBox(this)),
      m_plus(new IconButton(kPlusGlyph, IconButton::Tone::normal, this)) {
    setObjectName(name);
    m_minus->setObjectName(name + QStringLiteral("Minus"));
    m_plus->setObjectName(name + QStringLiteral("Plus"));
    m_box->setObjectName(name + QStringLiteral("Value"));
    m_box->setAlignment(Qt::AlignCenter);
    m_box->setMinimumHeight(42);
    typography::mono(14, colors::text).applyTo(m_box);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(m_minus);
    row->addWidget(m_box, 1);
    row->addWidget(m_plus);
    m_minus->setToolTip(tr("Medio milímetro menos"));
    m_plus->setToolTip(tr("Medio milímetro más"));
    connect(m_minus, &IconButton::clicked, this, [this] { step(-kStep); });
    connect(m_plus, &IconButton::clicked, this, [this] { step(kStep); });
    // m_dots starts at -1, so even a margin of 0 counts as a change here and fills the box and the
    // button states.
    setValue(dots);
}

MarginStepper::~MarginStepper() = default;

QString MarginStepper::millimetres(qint64 dots) {
    // 20 dots give 20 / 8.0 = "2.5 mm". A count between two steps is rounded for display only: 5
    // dots are 0.625 and show as "0.6 mm".
    return QString::number(double(dots) / 8.0, 'f', 1) + QStringLiteral(" mm");  // l10n: a unit
}

void MarginStepper::setValue(qint64 dots) {
    if (dots == m_dots) return;
    m_dots = dots;
    m_box->setText(millimetres(dots));
    // Each button goes dead at its own end: minus at 0, plus at 576.
    m_minus->setEnabled(dots > 0);
    m_plus->setEnabled(dots < kHighest);
}

void MarginStepper::step(qint64 delta) {
    // The limit matters when the value is not a multiple of the step: from 574, plus asks for 576
    // and not 578.
    Q_EMIT valueRequested(std::clamp(m_dots + delta, qint64(0), kHighest));
}

}  // namespace vireo::printers
