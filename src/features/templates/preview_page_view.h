#pragma once

#include <QImage>
#include <QScrollArea>

class QLabel;

namespace vireo {

// Shows a drawn page at its natural size (one image pixel per device pixel,
// so it stays sharp on high-density screens), scrolling down as needed. The
// page is drawn as wide as the view leaves for it; when that width changes
// the view says so, and its owner has the page drawn again.
class PreviewPageView final : public QScrollArea {
    Q_OBJECT

public:
    explicit PreviewPageView(QWidget* parent = nullptr);
    ~PreviewPageView() override;

    // The width, in logical pixels, a page should be drawn at to fill the
    // view without a horizontal scroll bar (room for the vertical one is kept).
    int pageWidth() const;
    // The device pixel ratio the page should be drawn with.
    qreal pagePixelRatio() const;
    // Shows `image`, whose device pixel ratio gives its logical size.
    void setImage(const QImage& image);
    QImage image() const { return m_image; }

Q_SIGNALS:
    void pageWidthChanged(int width);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QLabel* m_label = nullptr;
    QImage m_image;
    int m_lastPageWidth = 0;
};

}  // namespace vireo
