#pragma once

#include <QColor>
#include <QFont>

#include "theme/colors.h"

class QWidget;

namespace vireo {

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

}  // namespace vireo
