/*
 * Wraps items into lines with one routine, arrange(), that both measures and places.
 * heightForWidth() runs it without applying and setGeometry() runs it to move the items, so the
 * height reported follows the same line breaks as the placing. The layout owns the items in
 * m_items until takeAt() hands one back.
 */
#include "widgets/flow_layout.h"

#include <QWidget>

#include <algorithm>

namespace vireo {

FlowLayout::FlowLayout(QWidget* parent, int spacing) : QLayout(parent), m_gap(spacing) {
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout() {
    while (QLayoutItem* item = takeAt(0)) delete item;
}

void FlowLayout::addItem(QLayoutItem* item) { m_items.append(item); }

int FlowLayout::count() const { return static_cast<int>(m_items.size()); }

// value() gives null for an index out of range, as Qt expects of itemAt().
QLayoutItem* FlowLayout::itemAt(int index) const { return m_items.value(index); }

QLayoutItem* FlowLayout::takeAt(int index) {
    if (index < 0 || index >= m_items.size()) return nullptr;
    return m_items.takeAt(index);
}

Qt::Orientations FlowLayout::expandingDirections() const { return {}; }

int FlowLayout::heightForWidth(int width) const { return arrange(QRect(0, 0, width, 0), false); }

QSize FlowLayout::minimumSize() const {
    // As narrow as the widest item: everything else wraps.
    QSize size;
    for (const QLayoutItem* item : m_items) size = size.expandedTo(item->minimumSize());
    const QMargins margins = contentsMargins();
    return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

QSize FlowLayout::sizeHint() const {
    // One line, when there is room for it.
    int width = 0;
    int height = 0;
    for (const QLayoutItem* item : m_items) {
        if (item->isEmpty()) continue;
        if (width > 0) width += m_gap;
        width += item->sizeHint().width();
        height = std::max(height, item->sizeHint().height());
    }
    const QMargins margins = contentsMargins();
    return {width + margins.left() + margins.right(), height + margins.top() + margins.bottom()};
}

void FlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int FlowLayout::arrange(const QRect& rect, bool apply) const {
    const QRect area = rect.marginsRemoved(contentsMargins());
    int x = area.x();
    int y = area.y();
    int lineHeight = 0;
    // Items of one line share its height and are centred in it.
    QList<QPair<QLayoutItem*, QPoint>> line;
    // Placing waits until a line is complete, because its tallest item decides how far the others
    // move down: an item 20 high in a line of 30 moves by 5.
    auto flush = [&] {
        if (apply) {
            for (const auto& [item, at] : line) {
                const QSize size = item->sizeHint();
                item->setGeometry(QRect(QPoint(at.x(), at.y() + (lineHeight - size.height()) / 2), size));
            }
        }
        line.clear();
    };
    for (QLayoutItem* item : m_items) {
        if (item->isEmpty()) continue;
        const QSize size = item->sizeHint();
        // The first test keeps an item wider than the area from leaving an empty line above it.
        // right() is one less than the true edge, hence the + 1: in a width of 100, two items of
        // 46 with a gap of 8 end exactly at 100 and share the line.
        if (x > area.x() && x + size.width() > area.right() + 1) {
            flush();
            x = area.x();
            y += lineHeight + m_gap;
            lineHeight = 0;
        }
        line.append({item, QPoint(x, y)});
        x += size.width() + m_gap;
        lineHeight = std::max(lineHeight, size.height());
    }
    flush();
    const QMargins margins = contentsMargins();
    // y started below the top margin, so only the bottom one is still to add.
    return y + lineHeight - rect.y() + margins.bottom();
}

}  // namespace vireo
