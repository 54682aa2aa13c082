#include "theme/typography.h"

#include <QLabel>
#include <QPalette>
#include <QWidget>

namespace vireo {
namespace {

QFont make(const QString& family, const QString& fallback, qreal size, int weight) {
    QFont font(family);
    font.setFamilies({family, fallback});
    font.setStyleHint(fallback == QLatin1String("monospace") ? QFont::Monospace : QFont::SansSerif);
    font.setPixelSize(qRound(size));
    font.setWeight(static_cast<QFont::Weight>(weight));
    return font;
}

}  // namespace

void TextStyle::applyTo(QWidget* widget) const {
    // Every text shown is plain text: much of it comes from outside (printer
    // names, server messages, update notes), and Qt's rich-text guess would
    // draw HTML in it, forge the interface or load a local file it names.
    if (auto* label = qobject_cast<QLabel*>(widget)) label->setTextFormat(Qt::PlainText);
    widget->setFont(font);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    palette.setColor(QPalette::ButtonText, color);
    widget->setPalette(palette);
}

namespace typography {

TextStyle heading(qreal size, QColor color, int weight) {
    QFont font = make(QStringLiteral("Manrope"), QStringLiteral("sans-serif"), size, weight);
    font.setLetterSpacing(QFont::AbsoluteSpacing, -0.2);
    return {font, color};
}

TextStyle body(qreal size, int weight, QColor color) {
    return {make(QStringLiteral("IBM Plex Sans"), QStringLiteral("sans-serif"), size, weight), color};
}

TextStyle label(qreal size, int weight, QColor color) {
    QFont font = make(QStringLiteral("IBM Plex Sans"), QStringLiteral("sans-serif"), size, weight);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.2);
    return {font, color};
}

TextStyle mono(qreal size, QColor color, int weight) {
    QFont font = make(QStringLiteral("IBM Plex Mono"), QStringLiteral("monospace"), size, weight);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.3);
    return {font, color};
}

}  // namespace typography

}  // namespace vireo
