/*
 * Turns what is typed into a number within limits, without correcting the operator in mid-word.
 * onEdited offers the clamped number through valueChanged, and the owner has to hand the accepted
 * value back with setValue. When focus leaves, eventFilter writes that stored value into the text,
 * so without the answer the old number would return.
 */
#include "features/printers/number_field.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <algorithm>

#include "theme/theme.h"

namespace vireo::printers {

NumberField::NumberField(const QString& label, qint64 value, qint64 lowest, qint64 highest,
                         QWidget* parent)
    : QWidget(parent),
      m_edit(new QLineEdit(this)),
      m_value(value),
      m_lowest(lowest),
      m_highest(highest) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto* caption = new QLabel(label, this);
    typography::label().applyTo(caption);
    caption->setWordWrap(true);
    layout->addWidget(caption);
    caption->setBuddy(m_edit);  // names the field for a screen reader
    m_edit->setText(QString::number(value));
    m_edit->setInputMethodHints(Qt::ImhDigitsOnly);
    // Focus events go to the inner line edit, not to this widget, so they have to be watched from
    // outside.
    m_edit->installEventFilter(this);
    layout->addWidget(m_edit);
    // Said while the typed number is out of range, before it is clamped.
    m_range = new QLabel(tr("Entre %1 y %2").arg(lowest).arg(highest), this);
    m_range->setObjectName(QStringLiteral("numberRange"));
    m_range->setWordWrap(true);
    typography::body(12, 400, colors::danger).applyTo(m_range);
    m_range->hide();
    layout->addWidget(m_range);
    // textEdited fires for the user's edits only, so the setText calls in this class do not come
    // back as new values.
    connect(m_edit, &QLineEdit::textEdited, this, &NumberField::onEdited);
}

NumberField::~NumberField() = default;

void NumberField::onEdited(const QString& text) {
    bool ok = false;
    const qint64 typed = text.trimmed().toLongLong(&ok);
    // With limits 1 and 99, typing "250" shows the note and offers 99. Empty or non-numeric text
    // hides the note and offers nothing, so the owner keeps its last value.
    m_range->setVisible(ok && (typed < m_lowest || typed > m_highest));
    if (ok) Q_EMIT valueChanged(std::clamp(typed, m_lowest, m_highest));
}

bool NumberField::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_edit && event->type() == QEvent::FocusOut) {
        m_edit->setText(QString::number(m_value));
        m_range->hide();  // the field shows the value kept, which is in range
    }
    // The event is only observed: the line edit still has to handle its own loss of focus.
    return QWidget::eventFilter(watched, event);
}

}  // namespace vireo::printers
