#include "widgets/focus_trap.h"

#include <QApplication>
#include <QScrollArea>
#include <QWidget>

#include <algorithm>

namespace vireo {

bool moveFocusWithin(QWidget* panel, bool next) {
    // Where a control stands in reading order: the panel's part holding it
    // (a header, a scrolling body, a footer), then its place in that part's
    // content as laid out, not as scrolled just now (Tab itself scrolls).
    struct Stop {
        QWidget* widget;
        int part;
        QPoint at;
    };
    QList<Stop> stops;
    for (QWidget* widget : panel->findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(panel) || !widget->isEnabled() || !(widget->focusPolicy() & Qt::TabFocus)) continue;
        if (widget->focusProxy() != nullptr) continue;
        QWidget* part = widget;
        QWidget* content = nullptr;
        for (QWidget* up = widget; up != nullptr && up != panel; up = up->parentWidget()) {
            part = up;
            auto* scroll = qobject_cast<QScrollArea*>(up->parentWidget() != nullptr
                                                          ? up->parentWidget()->parentWidget()
                                                          : nullptr);
            if (content == nullptr && scroll != nullptr && scroll->widget() == up) content = up;
        }
        const QPoint at = widget->mapTo(content != nullptr ? content : part, QPoint(0, 0));
        stops.append({widget, part->y(), at});
    }
    if (stops.isEmpty()) return false;
    std::stable_sort(stops.begin(), stops.end(), [](const Stop& a, const Stop& b) {
        return a.part != b.part ? a.part < b.part : a.at.y() < b.at.y();
    });
    // Controls on one line rarely share their exact top: those within a few
    // pixels of a line's first control belong to that line.
    for (auto line = stops.begin(); line != stops.end();) {
        const int part = line->part;
        const int top = line->at.y();
        const auto end = std::find_if(line, stops.end(),
                                      [part, top](const Stop& s) { return s.part != part || s.at.y() - top > 6; });
        std::stable_sort(line, end, [](const Stop& a, const Stop& b) { return a.at.x() < b.at.x(); });
        line = end;
    }
    QWidget* current = QApplication::focusWidget();
    qsizetype index = -1;
    for (qsizetype i = 0; i < stops.size(); ++i) {
        if (stops.at(i).widget == current) index = i;
    }
    const qsizetype count = stops.size();
    const qsizetype target = index < 0 ? (next ? 0 : count - 1) : (index + (next ? 1 : count - 1)) % count;
    stops.at(target).widget->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

}  // namespace vireo
