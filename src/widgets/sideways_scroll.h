#pragma once

#include <QScrollArea>

namespace vireo {

// A see-through strip that scrolls its content sideways only: as tall as the
// content (and its scroll bar when one is needed), at least as wide as
// itself, and scrolling when the content cannot be narrower than it is. For
// a row of chips or a table inside a page that scrolls vertically already.
class SidewaysScroll final : public QScrollArea {
    Q_OBJECT

public:
    explicit SidewaysScroll(QWidget* content, QWidget* parent = nullptr);
    ~SidewaysScroll() override;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // Whether the content is wider than the strip now.
    bool scrolls() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitHeight();
};

}  // namespace vireo
