#include "widgets/sideways_scroll.h"

#include <QEvent>
#include <QScrollBar>
#include <algorithm>

#include "theme/theme.h"

namespace vireo {

SidewaysScroll::SidewaysScroll(QWidget* content, QWidget* parent) : QScrollArea(parent) {
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    // Not a Tab stop of its own: focusing a chip inside scrolls it into sight.
    setFocusPolicy(Qt::NoFocus);
    setKitRole(this, "scrollPage");
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setWidget(content);
    content->setAutoFillBackground(false);  // setWidget turns it on
    // The content's own layout changes (rows added, texts translated) change
    // the height the strip needs.
    content->installEventFilter(this);
    fitHeight();
}

SidewaysScroll::~SidewaysScroll() = default;

bool SidewaysScroll::scrolls() const {
    return widget() != nullptr && widget()->minimumSizeHint().width() > viewport()->width();
}

QSize SidewaysScroll::sizeHint() const {
    const QSize content = widget() != nullptr ? widget()->sizeHint() : QSize();
    return {content.width(), height()};
}

QSize SidewaysScroll::minimumSizeHint() const {
    return {0, height()};
}

bool SidewaysScroll::eventFilter(QObject* watched, QEvent* event) {
    if (watched == widget() &&
        (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Resize)) {
        fitHeight();
    }
    return QScrollArea::eventFilter(watched, event);
}

void SidewaysScroll::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    fitHeight();
}

void SidewaysScroll::fitHeight() {
    if (widget() == nullptr) return;
    // Judged from the strip's own width: the viewport's changes with the bar.
    const bool needsBar = widget()->minimumSizeHint().width() > width();
    const int bar = needsBar ? horizontalScrollBar()->sizeHint().height() : 0;
    const int wanted = std::max(0, widget()->sizeHint().height()) + bar;
    if (wanted != height()) {
        setFixedHeight(wanted);
        updateGeometry();
    }
}

}  // namespace vireo
