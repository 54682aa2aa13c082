#pragma once

#include <QColor>
#include <QFont>

class QApplication;
class QWidget;

namespace vireo {

// The colours that carry meaning.
namespace colors {
inline const QColor brand{0x0087CC};
inline const QColor brandText{0x0077B3};
inline const QColor brandTint{0xEAF6FC};
inline const QColor danger{0xDC2626};
inline const QColor dangerTint{0xFDECEC};
inline const QColor success{0x16A34A};
inline const QColor successTint{0xEAF7EE};
inline const QColor warning{0xB4790E};
inline const QColor warningTint{0xFDF3E3};
inline const QColor connectedOnDark{0x3DD68C};
inline const QColor text{0x16232E};
inline const QColor textSecondary{0x516272};
inline const QColor textMuted{0x8A97A3};
inline const QColor lines{0xE3E8ED};
inline const QColor page{0xF5F7F9};
inline const QColor chrome{0x0A1F2E};
inline const QColor switchOff{0xD7DEE4};
}  // namespace colors

// A font and its colour.
struct TextStyle {
    QFont font;
    QColor color;

    // Applies both to a widget (font, and the text colour of its palette).
    void applyTo(QWidget* widget) const;
};

// The four text styles. Sizes are in logical pixels.
namespace typography {
TextStyle heading(qreal size, QColor color = colors::text, int weight = 800);
TextStyle body(qreal size = 14, int weight = 400, QColor color = colors::text);
TextStyle label(qreal size = 12.5, int weight = 600, QColor color = colors::textSecondary);
TextStyle mono(qreal size, QColor color = colors::textSecondary, int weight = 400);
}  // namespace typography

// Registers the embedded typefaces (Manrope, IBM Plex Sans and Mono, the
// Material icon font). Returns how many faces were loaded; the styles fall
// back to the system's sans and monospace fonts for missing ones.
int loadFonts();
// The light theme: palette, default font and the look of inputs and buttons.
void applyTheme(QApplication& app);
// A Material icon glyph by its ligature-free code point, in the icon font.
QFont iconFont(qreal pixelSize);

}  // namespace vireo
