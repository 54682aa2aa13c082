#include "widgets/kit_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>

#include "core/utils/waits.h"
#include "theme/theme.h"
#include "widgets/input_shield.h"

namespace vireo {

// Dims the dialog's window and turns a click on it into the dialog's
// "outside" answer.
class DialogScrim final : public InputShield {
public:
    DialogScrim(QWidget* window, KitDialog* dialog) : InputShield(window), m_dialog(dialog) {
        setObjectName(QStringLiteral("dialogScrim"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), colors::dialogScrim);
    }
    void pressed() override {
        if (m_dialog) m_dialog->clickOutside();
    }
    void focusInEvent(QFocusEvent* event) override {
        // The window came forward over its own dialog: bring the dialog back.
        InputShield::focusInEvent(event);
        if (m_dialog && m_dialog->isVisible()) {
            m_dialog->raise();
            m_dialog->activateWindow();
        }
    }

private:
    // The layer is a child of the window, not of the dialog, so either may go first; each holds
    // the other in a QPointer.
    QPointer<KitDialog> m_dialog;
};

KitDialog::KitDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint),
      m_title(new QLabel(this)),
      m_titleRow(new QHBoxLayout()),
      m_body(new QVBoxLayout()),
      m_buttons(new QHBoxLayout()) {
    setKitRole(this, "dialog");
    setMinimumWidth(340);
    setMaximumWidth(440);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 22, 24, 20);
    column->setSpacing(0);
    m_title->setObjectName(QStringLiteral("dialogTitle"));
    m_title->setWordWrap(true);
    typography::heading(18).applyTo(m_title);
    m_body->setSpacing(12);
    m_buttons->setSpacing(10);
    // The stretch comes first, so the buttons added later gather at the end of the row.
    m_buttons->addStretch(1);
    m_titleRow->setSpacing(12);
    m_titleRow->addWidget(m_title, 1);
    column->addLayout(m_titleRow);
    column->addSpacing(10);
    column->addLayout(m_body);
    column->addSpacing(22);
    column->addLayout(m_buttons);
}

KitDialog::~KitDialog() {
    // As the window's child, the layer would stay over it if the dialog were deleted while open.
    if (m_scrim) m_scrim->deleteLater();
}

void KitDialog::setTitle(const QString& title) {
    m_title->setText(title);
    setWindowTitle(title);  // for the task switcher and screen readers only
}

VireoButton* KitDialog::addButton(const QString& label, VireoButton::Variant variant, int answer,
                                  const QString& objectName) {
    auto* button = new VireoButton(label, variant, {}, this);
    button->setObjectName(objectName);
    // The button is a child of the dialog and is destroyed with it, so the captured pointer lasts
    // as long as the button.
    button->setAction([this, answer] { done(answer); });
    m_buttons->addWidget(button);
    return button;
}

QCoro::Task<int> KitDialog::ask() {
    int result = QDialog::Rejected;
    // The answer's connection belongs to this frame: the dialog may outlive
    // the wait (deleted later) and a later finished must not reach it.
    QObject answer;
    connect(this, &QDialog::finished, &answer, [&result](int code) { result = code; }, Qt::SingleShotConnection);
    open();
    // A dialog deleted with its window never answers: the wait ends all the
    // same, with no answer, instead of staying suspended for good.
    co_await nextSignal(this, &QDialog::finished, QDeadlineTimer(QDeadlineTimer::Forever));
    co_return result;
}

void KitDialog::clickOutside() {
    if (m_clickOutsideCancels) {
        // reject() ends in the overridden done(), so the layer is taken away on this path too.
        reject();
        return;
    }
    raise();
    activateWindow();
}

void KitDialog::setTitleTrailing(QWidget* widget) { m_titleRow->addWidget(widget, 0, Qt::AlignVCenter); }

QWidget* KitDialog::scrim() const { return m_scrim; }

void KitDialog::open() {
    setWindowModality(Qt::NonModal);
    // A dialog without a parent has no window to dim and opens without a layer.
    if (parentWidget() != nullptr && !m_scrim) m_scrim = new DialogScrim(parentWidget()->window(), this);
    // Covering comes before showing, because cover() takes the focus and the dialog must be the
    // one activated last.
    if (m_scrim) m_scrim->cover(true);
    show();
    raise();
    activateWindow();
}

void KitDialog::done(int result) {
    // The layer is hidden before QDialog::done() emits finished, so code acting on the answer
    // finds the window uncovered.
    if (m_scrim) {
        m_scrim->cover(false);
        m_scrim->deleteLater();
    }
    QDialog::done(result);
}

void KitDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    center();
}

void KitDialog::center() {
    // The size must be settled first, as the position is worked out from it.
    adjustSize();
    QWidget* window = parentWidget() != nullptr ? parentWidget()->window() : nullptr;
    QRect area;
    if (window != nullptr && window->isVisible()) {
        area = window->frameGeometry();
    } else if (QScreen* screen = this->screen()) {
        area = screen->availableGeometry();
    }
    // For a window of 1000 by 700 at 0,0 and a dialog of 400 by 200, the centres are 499,349 and
    // 199,99, so the dialog moves to 300,250.
    if (area.isValid()) move(area.center() - rect().center());
}

}  // namespace vireo
