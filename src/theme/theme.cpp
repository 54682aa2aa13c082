#include "theme/theme.h"

#include <QApplication>
#include <QDirIterator>
#include <QFontDatabase>
#include <QPalette>
#include <QWidget>

// Resources of a static library are registered by hand; the initialiser
// lives at global scope.
static void initFontResources() {
    Q_INIT_RESOURCE(vireo_fonts);
    Q_INIT_RESOURCE(vireo_assets);
}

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
    widget->setFont(font);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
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

int loadFonts() {
    initFontResources();
    int loaded = 0;
    QDirIterator it(QStringLiteral(":/fonts"));
    while (it.hasNext()) {
        if (QFontDatabase::addApplicationFont(it.next()) >= 0) ++loaded;
    }
    return loaded;
}

QFont iconFont(qreal pixelSize) {
    QFont font(QStringLiteral("Material Icons"));
    font.setPixelSize(qRound(pixelSize));
    return font;
}

void applyTheme(QApplication& app) {
    loadFonts();
    app.setFont(typography::body().font);
    QPalette palette = app.palette();
    palette.setColor(QPalette::Window, colors::page);
    palette.setColor(QPalette::WindowText, colors::text);
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Text, colors::text);
    palette.setColor(QPalette::Button, Qt::white);
    palette.setColor(QPalette::ButtonText, colors::text);
    palette.setColor(QPalette::Highlight, colors::brand);
    palette.setColor(QPalette::PlaceholderText, colors::textMuted);
    app.setPalette(palette);
    app.setStyleSheet(QStringLiteral(
        "QLineEdit { background: white; border: 1px solid #E3E8ED; border-radius: 8px; padding: 12px;"
        " color: #16232E; min-height: 20px; }"
        "QLineEdit:focus { border: 1.5px solid #0087CC; }"
        "QProgressBar { border: none; background: #E3E8ED; border-radius: 3px; height: 6px; }"
        "QProgressBar::chunk { background: #0087CC; border-radius: 3px; }"));
}

}  // namespace vireo
