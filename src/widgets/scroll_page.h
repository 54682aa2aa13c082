#pragma once

#include <QScrollArea>

namespace vireo {

// A frameless, see-through scroll area around one page: the page keeps its
// natural layout and scrolls when the window is smaller, instead of being
// squeezed or making the window too large for the screen.
// Scrolls every scrolling page around `field` so that it is in sight, and
// gives it keyboard focus: where a form sends the operator after a save it
// refused (the first field in error).
void revealAndFocus(QWidget* field);

class ScrollPage final : public QScrollArea {
    Q_OBJECT

public:
    explicit ScrollPage(QWidget* parent = nullptr);
    ~ScrollPage() override;

    // A scroll page that fills `host` edge to edge.
    static ScrollPage* filling(QWidget* host);

    // The widget that holds the page's layout.
    QWidget* page() const { return widget(); }
};

}  // namespace vireo
