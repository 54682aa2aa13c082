#pragma once

#include <QFont>
#include <QIcon>
#include <QString>

#include "theme/colors.h"
#include "theme/typography.h"

class QApplication;
class QWidget;

namespace vireo {

// Registers the embedded typefaces (Manrope, IBM Plex Sans and Mono, the
// Material icon font). Returns how many faces were loaded; the styles fall
// back to the system's sans and monospace fonts for missing ones.
int loadFonts();
// The light theme: palette, default font and the application style sheet.
void applyTheme(QApplication& app);

// A control that has focus from the keyboard (Tab, Shift+Tab, a shortcut)
// carries the property "keyboardFocus" = true while it has it, which the
// sheet draws as a focus ring; focus from a click, or the one a window hands
// its first control on opening, draws none, as desktop systems do. Installed
// by applyTheme; tests that only set the sheet install it themselves.
void markKeyboardFocus(QApplication& app);
bool hasKeyboardFocus(const QWidget* widget);
// Whether a focus change of this reason came from the keyboard: a shortcut,
// or Tab and Shift+Tab while such a key is being handled (or handed on by
// giveKeyboardFocus) — not the "Tab" Qt moves focus with when the focused
// control is hidden.
bool focusFromKeyboard(Qt::FocusReason reason);
// Focus handed on for the keyboard outside a key press (focus given back to
// the control that had it from Tab before a drawer opened): ringed.
void giveKeyboardFocus(QWidget* widget);
// A Material icon glyph by its ligature-free code point, in the icon font.
QFont iconFont(qreal pixelSize);
// Adds a Material icon glyph to an icon, drawn in `color` at `size` logical
// pixels for each display scale a screen may have (100 % to 200 % by
// quarters): at 125 % or 150 % an icon drawn for 100 % and 200 % only is
// blown up or shrunk, and blurred.
void addGlyph(QIcon& icon, QChar glyph, const QColor& color, int size, QIcon::State state = QIcon::Off);

// The application style sheet, built from the colour roles. Widgets take a
// look from it by naming a kit role (setKitRole), never by a sheet of their
// own.
QString applicationStyleSheet();
// Names the widget's look in the application style sheet ("primary",
// "ghost", "danger", "card", "errorBanner", "sidebar"…) and applies it.
void setKitRole(QWidget* widget, const char* role);
// Sets a property the style sheet selects on (a chip's "selected") and
// re-applies the sheet, which Qt does not do by itself for properties.
void setStyleFlag(QWidget* widget, const char* name, bool value);

}  // namespace vireo
