/*
 * Decides which navigations may proceed and turns a page's measured content into layout and image
 * sizes, using plain values and keeping no state between calls.
 */
#include "preview_renderer_win/page_policy.h"

#include <algorithm>
#include <cmath>

namespace vireo::preview {

namespace {

constexpr int kMinCssWidth = 16;
constexpr int kMaxCssWidth = 4000;
constexpr int kMaxCssHeight = 12000;
constexpr int kMaxDevicePixels = 16000;

// A measured length in whole CSS pixels; nothing for a measure gone wrong.
int cssLength(double measured) {
    if (!std::isfinite(measured) || measured <= 0) return 0;
    // Capped before the cast, since converting a double beyond int's range is undefined.
    return static_cast<int>(std::ceil(std::min(measured, 1e6)));
}

}  // namespace

bool allowsNavigation(bool pageLoadPending, const QString& uri) {
    if (!pageLoadPending) return false;
    return uri.startsWith(QStringLiteral("data:"), Qt::CaseInsensitive) ||
           uri.compare(QStringLiteral("about:blank"), Qt::CaseInsensitive) == 0;
}

PageBounds pageBounds(int askedCssWidth, double pixelRatio, double contentCssWidth, double contentCssHeight) {
    const double ratio = std::clamp(pixelRatio, 0.5, 4.0);
    const int maxCss = static_cast<int>(std::floor(kMaxDevicePixels / ratio));
    PageBounds bounds;
    const int asked = std::clamp(askedCssWidth, kMinCssWidth, kMaxCssWidth);
    const int content = cssLength(contentCssWidth);
    // Wider content widens the page, narrower content never shrinks it: asked 600 with content 900
    // gives 900.
    bounds.cssWidth = std::min(std::max(asked, std::min(content, kMaxCssWidth)), maxCss);
    const int height = cssLength(contentCssHeight);
    // At ratio 2 maxCss is 8000, so a height of 9000 is cut to 8000 and drawn 16000 pixels high.
    const int heightCap = std::min(kMaxCssHeight, maxCss);
    bounds.cut = height > heightCap;
    // A height of 0, empty or unmeasurable, becomes 1.
    bounds.cssHeight = std::clamp(height, 1, heightCap);
    bounds.pixelWidth = std::min(static_cast<int>(std::lround(bounds.cssWidth * ratio)), kMaxDevicePixels);
    bounds.pixelHeight = std::min(static_cast<int>(std::lround(bounds.cssHeight * ratio)), kMaxDevicePixels);
    return bounds;
}

}  // namespace vireo::preview
