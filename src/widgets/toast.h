#pragma once

#include <QFrame>
#include <QPointer>

class QPropertyAnimation;

namespace vireo {

enum class VireoToastType { success, error, info };

// A message card at the top right of the window: slides in over 220 ms,
// leaves after 4 s or when tapped, and is dismissed at most once.
class ToastCard final : public QFrame {
    Q_OBJECT

public:
    ToastCard(QWidget* window, const QString& message, VireoToastType type);
    ~ToastCard() override;

    void dismiss();
    bool dismissed() const { return m_dismissed; }

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    void place();

    bool m_dismissed = false;
    QPropertyAnimation* m_entrance;
};

// Replaces the toast shown (one slot for the application) by a new one on
// the window of `context`. Returns the card, or none without a window.
ToastCard* showVireoToast(QWidget* context, const QString& message, VireoToastType type);
// The card in the slot, if any (tests and the root).
ToastCard* currentToast();

}  // namespace vireo
