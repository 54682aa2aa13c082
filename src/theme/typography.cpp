#include "theme/typography.h"

#include <QLabel>
#include <QPalette>
#include <QWidget>

#include "theme/font_faces.h"

namespace vireo {
namespace {

// The system's own faces, for a text the embedded ones cannot draw. Windows
// knows no generic "sans-serif" or "monospace" family (under Wine such a
// name ends in a serif face): there the system's interface faces are named.
QStringList fallbacks(bool monospace) {
#ifdef Q_OS_WIN
    if (monospace) return {QStringLiteral("Consolas"), QStringLiteral("Courier New")};
    return {QStringLiteral("Segoe UI"), QStringLiteral("Arial")};
#else
    return {monospace ? QStringLiteral("monospace") : QStringLiteral("sans-serif")};
#endif
}

QFont make(const QString& family, bool monospace, qreal size, int weight) {
    const FaceRequest face = faceRequest(embeddedFaces(), family, weight);
    QStringList families{face.family};
    if (face.family != family) families << family;
    families << fallbacks(monospace);
    QFont font(face.family);
    font.setFamilies(families);
    font.setStyleHint(monospace ? QFont::Monospace : QFont::SansSerif);
    font.setPixelSize(qRound(size));
    font.setWeight(static_cast<QFont::Weight>(face.weight));
#ifdef Q_OS_WIN
    // Drawn by GDI, which knows the embedded faces. At a display scale above
    // 100 % Qt would otherwise draw with DirectWrite, whose look-up by name
    // does not see fonts registered for this process only (under Wine the
    // text came out in a serif).
    font.setHintingPreference(QFont::PreferFullHinting);
#endif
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
    QFont font = make(QStringLiteral("Manrope"), false, size, weight);
    font.setLetterSpacing(QFont::AbsoluteSpacing, -0.2);
    return {font, color};
}

TextStyle body(qreal size, int weight, QColor color) {
    return {make(QStringLiteral("IBM Plex Sans"), false, size, weight), color};
}

TextStyle label(qreal size, int weight, QColor color) {
    QFont font = make(QStringLiteral("IBM Plex Sans"), false, size, weight);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.2);
    return {font, color};
}

TextStyle mono(qreal size, QColor color, int weight) {
    QFont font = make(QStringLiteral("IBM Plex Mono"), true, size, weight);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.3);
    return {font, color};
}

}  // namespace typography

}  // namespace vireo
