#include "features/templates/preview_page_view.h"

#include <QLabel>
#include <QPixmap>
#include <QResizeEvent>
#include <QScrollBar>

#include "theme/theme.h"

#include <algorithm>

namespace vireo {

namespace {

// Narrower than this, a ticket cannot be laid out usefully; the view scrolls instead.
constexpr int minimumPageWidth = 160;

}  // namespace

PreviewPageView::PreviewPageView(QWidget* parent) : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setKitRole(this, "scrollPage");
    setWidgetResizable(false);
    setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_label = new QLabel();
    m_label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_label->setAutoFillBackground(false);
    setWidget(m_label);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
}

PreviewPageView::~PreviewPageView() = default;

int PreviewPageView::pageWidth() const {
    // The vertical scroll bar's room is always kept: a page that grows past
    // the view's height must not change the width it was drawn for.
    const int available = width() - 2 * frameWidth() - verticalScrollBar()->sizeHint().width();
    return std::max(minimumPageWidth, available);
}

qreal PreviewPageView::pagePixelRatio() const {
    return devicePixelRatioF();
}

void PreviewPageView::setImage(const QImage& image) {
    m_image = image;
    QPixmap pixmap = QPixmap::fromImage(image);
    // A page laid out wider than the view (its content did not fit) is
    // shown whole, scaled down to the view's width.
    const qreal shownWidth = pixmap.deviceIndependentSize().width();
    if (shownWidth > pageWidth()) {
        pixmap = pixmap.scaledToWidth(qRound(pageWidth() * devicePixelRatioF()), Qt::SmoothTransformation);
        pixmap.setDevicePixelRatio(devicePixelRatioF());
    }
    m_label->setPixmap(pixmap);
    m_label->resize(pixmap.deviceIndependentSize().toSize());
}

void PreviewPageView::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    const int widthNow = pageWidth();
    if (widthNow != m_lastPageWidth) {
        m_lastPageWidth = widthNow;
        Q_EMIT pageWidthChanged(widthNow);
    }
}

}  // namespace vireo
