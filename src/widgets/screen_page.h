#pragma once

#include <QString>

class QLabel;
class QVBoxLayout;
class QWidget;

namespace vireo {

class ScrollPage;

// Below this width, in logical pixels, the shell and its screens take their
// compact layout (top bar, bottom navigation, narrower margins).
inline constexpr int kCompactBelow = 720;
// The side margin of a screen's column, wide or compact.
int screenSideMargin(bool compact);

// What every screen of the shell is built on.
struct ScreenPage {
    ScrollPage* scroll = nullptr;
    QVBoxLayout* column = nullptr;
    QLabel* title = nullptr;
    QLabel* subtitle = nullptr;
};

// Makes `screen` one of the shell's screens: the page colour, everything in
// one vertical scroll page, and the title and subtitle it opens with (named
// <name>Title and <name>Subtitle; the screen sets their texts and the
// title's size), `gapAfter` above what follows.
ScreenPage buildScreenPage(QWidget* screen, const QString& name, int gapAfter);
// The margins around a screen's column and its title's size, wide or compact.
void setScreenPageCompact(QVBoxLayout* column, QLabel* title, bool compact);

}  // namespace vireo
