/*
 * Shows one message card at a time for the whole application. A static slot points to the current
 * card; a new toast empties the slot and removes the old card before building its own. The card
 * places itself in its constructor, slides in and starts a timer. The timer or a click leads to
 * dismiss, which plays the same animation backwards and deletes the card when it ends.
 */
#include "widgets/toast.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPropertyAnimation>
#include <QTimer>

#include "theme/theme.h"

namespace vireo {
namespace {

// The window owns the card as its child; the QPointer turns null by itself if the window takes the
// card down with it.
QPointer<ToastCard>& slot() {
    static QPointer<ToastCard> card;
    return card;
}

struct ToastLook {
    QColor accent;
    QColor background;
    QChar icon;  // Material icon code points
};

ToastLook lookOf(VireoToastType type) {
    switch (type) {
        case VireoToastType::success: return {colors::success, colors::successTint, QChar(0xE86C)};  // check_circle
        case VireoToastType::error: return {colors::danger, colors::dangerTint, QChar(0xE000)};      // error
        case VireoToastType::info: return {colors::brand, colors::brandTint, QChar(0xE88E)};         // info
    }
    return {};
}

constexpr int kEntranceMs = 220;
constexpr int kShownMs = 4000;
constexpr int kMargin = 16;

}  // namespace

ToastCard::ToastCard(QWidget* window, const QString& message, VireoToastType type)
    : QFrame(window), m_entrance(new QPropertyAnimation(this, "pos", this)) {
    const ToastLook look = lookOf(type);
    setObjectName(QStringLiteral("toast"));
    // The selector names this object, so the border and background do not spread to the labels
    // inside.
    setStyleSheet(QStringLiteral("#toast { background: %1; border-radius: 10px; border-left: 4px solid %2; }")
                      .arg(look.background.name(), look.accent.name()));
    setMaximumWidth(420);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 12, 16, 12);
    row->setSpacing(10);
    auto* icon = new QLabel(QString(look.icon), this);
    icon->setFont(iconFont(20));
    icon->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(look.accent.name()));
    auto* text = new QLabel(message, this);
    text->setObjectName(QStringLiteral("toastMessage"));
    text->setWordWrap(true);
    typography::body(13.5, 600).applyTo(text);
    text->setStyleSheet(QStringLiteral("background: transparent;"));
    row->addWidget(icon, 0, Qt::AlignTop);
    row->addWidget(text, 1);
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setColor(colors::toastShadow);
    shadow->setOffset(0, 8);
    shadow->setBlurRadius(20);
    setGraphicsEffect(shadow);
    adjustSize();
    place();
    show();
    raise();

    // Read after place(), because the slide has to end at the resting position.
    const QPoint target = pos();
    m_entrance->setDuration(kEntranceMs);
    m_entrance->setEasingCurve(QEasingCurve::OutCubic);
    // Starts 30 % of the height above the target: an 80 px card begins 24 px higher.
    m_entrance->setStartValue(target - QPoint(0, height() * 3 / 10));
    m_entrance->setEndValue(target);
    m_entrance->start();
    // Not cancelled: firing for a card that is gone does nothing.
    QTimer::singleShot(kShownMs, this, &ToastCard::dismiss);
}

ToastCard::~ToastCard() = default;

void ToastCard::place() {
    QWidget* window = parentWidget();
    // A 1000 px window gives the full 420, a 300 px window 300 - 32 = 268.
    const int width = std::min(420, window->width() - 2 * kMargin);
    // The wrapped message makes the height depend on the width; the size hint stands in when the
    // layout reports no such height.
    resize(width, heightForWidth(width) > 0 ? heightForWidth(width) : sizeHint().height());
    move(window->width() - width - kMargin, kMargin);
}

void ToastCard::mousePressEvent(QMouseEvent*) { dismiss(); }

void ToastCard::dismiss() {
    // The timer still fires after a click; a second pass would restart the exit.
    if (m_dismissed) return;
    m_dismissed = true;
    m_entrance->stop();
    m_entrance->setDirection(QAbstractAnimation::Backward);
    // Connected only now, so the end of the entrance does not delete the card.
    connect(m_entrance, &QPropertyAnimation::finished, this, [this] {
        // A newer toast may hold the slot by now, and its entry must stay.
        if (slot() == this) slot().clear();
        deleteLater();
    });
    m_entrance->start();
}

ToastCard* showVireoToast(QWidget* context, const QString& message, VireoToastType type) {
    if (slot()) {
        // Replaced at once, without its exit animation.
        ToastCard* previous = slot().data();
        slot().clear();
        previous->hide();
        previous->deleteLater();
    }
    QWidget* window = context != nullptr ? context->window() : nullptr;
    // The old toast is already gone here, so a call without a window still removes it.
    if (window == nullptr) return nullptr;
    slot() = new ToastCard(window, message, type);
    return slot().data();
}

ToastCard* currentToast() { return slot().data(); }

}  // namespace vireo
