#pragma once

#include <QString>

// The renderer's decisions that need no WebView2 to be made, kept apart so
// that they can be tested anywhere.
namespace vireo::preview {

// Whether a navigation may go on: only the load of the page the renderer was
// just told to draw (NavigateToString shows it as a data: address, or
// about:blank), once; every later one (a link, a refresh, a redirect) is
// cancelled.
bool allowsNavigation(bool pageLoadPending, const QString& uri);

// The size the page is captured at, from the width the agent asked for and
// the size the page's content has once laid out. Bounds as the agent expects
// them: at least the asked width, wider when the content overflows, up to
// 4000 CSS pixels; as tall as the content, cut at 12000 CSS pixels; never
// more than 16000 device pixels either way.
struct PageBounds {
    int cssWidth = 0;
    int cssHeight = 0;
    int pixelWidth = 0;
    int pixelHeight = 0;
    bool cut = false;
};
PageBounds pageBounds(int askedCssWidth, double pixelRatio, double contentCssWidth, double contentCssHeight);

}  // namespace vireo::preview
