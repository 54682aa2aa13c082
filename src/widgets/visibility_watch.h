#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

namespace vireo {

// Tells whether somebody can see `widget`: the widget shown, on a shown
// window that is not minimised. For work that only matters while seen: the
// animations of VisibleTicker, a screen asking for live figures.
class VisibilityWatch final : public QObject {
    Q_OBJECT

public:
    explicit VisibilityWatch(QWidget* widget);
    ~VisibilityWatch() override;

    bool isSeen() const { return m_seen; }

Q_SIGNALS:
    // Each change after construction.
    void seenChanged(bool seen);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool seenNow() const;
    void reconsider();
    void watchWindow();

    QWidget* m_widget;
    QPointer<QWidget> m_window;
    bool m_seen = false;
};

}  // namespace vireo
