/*
 * Gives the application its look: embedded fonts, palette, one style sheet and a focus ring for
 * keyboard users. The sheet is a template whose {name} marks are filled from the colour roles, and
 * its rules select widgets by dynamic properties: setKitRole sets "kit", while an application-wide
 * event filter keeps "keyboardFocus" up to date through setStyleFlag. applyTheme ties it together
 * and must load the fonts before it takes the body font or builds the sheet, since both depend on
 * the registered faces. g_keyboardMove is the state shared by the filter, focusFromKeyboard and
 * giveKeyboardFocus.
 */
#include "theme/theme.h"

#include "theme/font_faces.h"

#include <QPointer>
#include <QTimer>

#include <QFocusEvent>
#include <QKeyEvent>

#include <QApplication>
#include <QDirIterator>
#include <QFile>
#include <QRawFont>
#include <QtEndian>
#include <QFontDatabase>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QStyle>
#include <QWidget>

// Resources of a static library are registered by hand; the initialiser
// lives at global scope.
static void initFontResources() {
    // loadFonts calls this before it looks into the resources. It runs again on later calls, which
    // Qt allows.
    Q_INIT_RESOURCE(vireo_fonts);
    Q_INIT_RESOURCE(vireo_assets);
}

namespace vireo {
namespace {

// "#RRGGBB", or "rgba(r,g,b,a)" with the alpha in 0–255 for a translucent
// role (the sheet does not read a fraction).
QString css(const QColor& color) {
    // An opaque brand gives "#0087cc"; panelOnDark, white with alpha 13, gives
    // "rgba(255,255,255,13)".
    if (color.alpha() == 255) return color.name();
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alpha());
}

// Multiplies the alpha the colour already has, so a translucent role gets fainter still. Brand at
// 0.45 ends with alpha 115 of 255.
QColor faded(QColor color, qreal opacity) {
    color.setAlphaF(color.alphaF() * opacity);
    return color;
}

// Roles in the sheet are written as {name}; one table says what each is.
QString fill(QString sheet) {
    // A mark used in the sheet needs an entry here, or it stays in the text as written and its
    // rule is not understood. The hover colours are darkened and the disabled ones faded from the
    // base roles, so they follow a change of those.
    const std::pair<const char*, QColor> roles[] = {
        {"brand", colors::brand},
        {"brandText", colors::brandText},
        {"brandTint", colors::brandTint},
        {"danger", colors::danger},
        {"dangerTint", colors::dangerTint},
        {"dangerHover", colors::danger.darker(110)},
        {"brandHover", colors::brand.darker(110)},
        {"success", colors::success},
        {"successTint", colors::successTint},
        {"warningTint", colors::warningTint},
        {"text", colors::text},
        {"textSecondary", colors::textSecondary},
        {"textMuted", colors::textMuted},
        {"lines", colors::lines},
        {"cardEdge", colors::cardEdge},
        {"surface", colors::surface},
        {"page", colors::page},
        {"chrome", colors::chrome},
        {"textOnDark", colors::textOnDark},
        {"dangerOnDark", colors::dangerOnDark},
        {"panelOnDark", colors::panelOnDark},
        {"dividerOnDark", colors::dividerOnDark},
        {"brandFaded", faded(colors::brand, 0.45)},
        {"dangerFaded", faded(colors::danger, 0.45)},
        {"onBrandFaded", faded(colors::surface, 0.45)},
        {"secondaryFaded", faded(colors::textSecondary, 0.45)},
        {"linesFaded", faded(colors::lines, 0.45)},
    };
    for (const auto& [name, color] : roles) {
        // The closing brace is part of the search, so {brand} does not touch {brandText}. The
        // braces of the rules themselves are followed by a space or a line break and do not match.
        sheet.replace(QLatin1Char('{') + QLatin1String(name) + QLatin1Char('}'), css(color));
    }
    // A weight the sheet sets keeps the widget's family: where the body's
    // semibold goes by a name of its own (faceRequest), the sheet names it.
    const QFont semibold = typography::body(14, 600).font;
    // Compares the family the semibold resolves to with that of the regular body text; a
    // difference means the semibold has to be asked for by name.
    const bool ownName = semibold.families().constFirst() != typography::body().font.families().constFirst();
    // With a family of its own the mark becomes, for example, font-family: "IBM Plex Sans
    // SemiBold"; font-weight: 400; and otherwise it sets just the weight 600.
    sheet.replace(QStringLiteral("{semibold}"), ownName ? QStringLiteral("font-family: \"%1\"; font-weight: %2;")
                                                              .arg(semibold.families().constFirst())
                                                              .arg(semibold.weight())
                                                        : QStringLiteral("font-weight: 600;"));
    return sheet;
}

}  // namespace

QString applicationStyleSheet() {
    // Built at the first call and kept, so loadFonts must have run by then for {semibold} to be
    // right. In the keyboard focus rules a thicker border is paid for with less padding, so that a
    // control keeps its size: a primary button goes from no border and 11px 16px to a 2px border
    // and 9px 14px, a chip from 1px and 9px 15px to 2px and 8px 14px. Change a padding and its
    // focus rule together.
    static const QString sheet = fill(QStringLiteral(R"(
QLineEdit { background: {surface}; border: 1px solid {lines}; border-radius: 8px; padding: 12px;
            color: {text}; min-height: 20px; }
QLineEdit:focus { border: 1.5px solid {brand}; }
QPlainTextEdit { background: {surface}; border: 1px solid {lines}; border-radius: 8px; padding: 0;
                 color: {text}; }
QPlainTextEdit:focus { border: 1.5px solid {brand}; }

QScrollArea[kit="scrollPage"], QScrollArea[kit="scrollPage"] > QWidget#qt_scrollarea_viewport,
QWidget#scrollPageContent { background: transparent; border: none; }

QPushButton[kit="primary"] { background: {brand}; color: {surface}; border: none; border-radius: 8px;
                             padding: 11px 16px; }
QPushButton[kit="primary"]:hover { background: {brandHover}; }
QPushButton[kit="primary"]:disabled { background: {brandFaded}; color: {onBrandFaded}; }
QPushButton[kit="danger"] { background: {danger}; color: {surface}; border: none; border-radius: 8px;
                            padding: 11px 16px; }
QPushButton[kit="danger"]:hover { background: {dangerHover}; }
QPushButton[kit="danger"]:disabled { background: {dangerFaded}; color: {onBrandFaded}; }
QPushButton[kit="ghost"] { background: {surface}; color: {text}; border: 1px solid {cardEdge};
                           border-radius: 8px; padding: 11px 16px; }
QPushButton[kit="ghost"]:hover { background: {page}; }
QPushButton[kit="ghost"]:disabled { background: transparent; color: {secondaryFaded}; border-color: {linesFaded}; }
QPushButton:focus, QToolButton:focus { outline: none; }
QPushButton[kit="primary"][keyboardFocus="true"], QPushButton[kit="danger"][keyboardFocus="true"] {
    border: 2px solid {text}; padding: 9px 14px; }
QPushButton[kit="ghost"][keyboardFocus="true"] { border: 2px solid {brand}; padding: 10px 15px; }

QPushButton[kit="chip"] { background: {surface}; color: {textSecondary}; border: 1px solid {lines};
                          border-radius: 8px; padding: 9px 15px; }
QPushButton[kit="chip"][selected="true"] { background: {brandTint}; color: {brandText}; border-color: {brand}; }
QPushButton[kit="chipListItem"] { background: {surface}; color: {textSecondary}; border: 1px solid {lines};
                                  border-radius: 8px; padding: 9px 15px; text-align: left; }
QPushButton[kit="chipListItem"][selected="true"] { background: {brandTint}; color: {brandText};
                                                   border-color: {brand}; }
QPushButton[kit="chip"][keyboardFocus="true"], QPushButton[kit="chipListItem"][keyboardFocus="true"] {
    border: 2px solid {brand}; padding: 8px 14px; }

QFrame[kit="card"] { background: {surface}; border: 1px solid {lines}; border-bottom-color: {cardEdge};
                     border-radius: 12px; }
QFrame[kit="cardHeader"] { border: none; border-bottom: 1px solid {lines}; }
QLabel[kit="cardNote"] { padding: 18px 20px; }
QFrame[kit="errorBanner"] { background: {dangerTint}; border: none; border-radius: 8px; }
QFrame[kit="errorBanner"] QLabel { color: {danger}; background: transparent; }
QFrame[kit="successBox"] { background: {successTint}; border: none; border-radius: 10px; }
QFrame[kit="successBox"] QLabel { background: transparent; }
QFrame[kit="warningBox"] { background: {warningTint}; border: none; border-radius: 10px; }
QFrame[kit="warningBox"] QLabel { background: transparent; }
QFrame[kit="previewBox"] { background: {surface}; border: 1px solid {lines}; border-bottom-color: {cardEdge};
                           border-radius: 12px; }

QToolButton[kit="icon"] { color: {textSecondary}; background: transparent; border: none; border-radius: 8px;
                          padding: 6px; }
QToolButton[kit="icon"]:hover { background: {page}; }
QToolButton[kit="icon"]:disabled { color: {secondaryFaded}; }
QToolButton[kit="dangerIcon"] { color: {danger}; background: transparent; border: none; border-radius: 8px;
                                padding: 6px; }
QToolButton[kit="dangerIcon"]:hover { background: {dangerTint}; }
QToolButton[kit="icon"][keyboardFocus="true"], QToolButton[kit="dangerIcon"][keyboardFocus="true"] {
    border: 2px solid {brand}; padding: 4px; }

QComboBox { background: {surface}; border: 1px solid {lines}; border-radius: 8px; padding: 9px 12px;
            color: {text}; }
QComboBox:focus { border: 1.5px solid {brand}; }
QComboBox::drop-down { subcontrol-origin: padding; subcontrol-position: center right; width: 26px; border: none; }
QComboBox::down-arrow { image: url(:/assets/images/chevron_down.png); width: 12px; height: 12px; }
QComboBox:disabled { color: {secondaryFaded}; }
QComboBox QAbstractItemView { background: {surface}; color: {text}; selection-background-color: {brandTint};
                              selection-color: {brandText}; border: 1px solid {lines}; }
QFrame[kit="divider"] { background: {lines}; border: none; min-height: 1px; max-height: 1px; }
QFrame[kit="dividerOnDark"] { background: {dividerOnDark}; border: none; min-height: 1px; max-height: 1px; }

QDialog[kit="dialog"] { background: {surface}; border: 1px solid {lines}; }
QWidget[kit="screen"] { background: {page}; }

QWidget[kit="sidebar"], QWidget[kit="topBar"], QWidget[kit="chrome"] { background: {chrome}; }
QFrame[kit="sidebarPanel"] { background: {panelOnDark}; border-radius: 10px; }
QFrame[kit="sidebarPanel"] QLabel { background: transparent; }
QToolButton[kit="navEntry"] { color: {textOnDark}; background: transparent; border: none; border-radius: 8px;
                              padding: 9px 12px; text-align: left; }
QToolButton[kit="navEntry"]:hover { background: {panelOnDark}; }
QToolButton[kit="navEntry"]:checked { background: {brand}; color: {surface}; }
QToolButton[kit="dangerLinkOnDark"] { color: {dangerOnDark}; background: transparent; border: none;
                                      padding: 6px 0; }
QToolButton[kit="menuOnDark"] { color: {surface}; background: transparent; border: none; border-radius: 8px;
                                padding: 4px 8px; }
QToolButton[kit="menuOnDark"]:hover { background: {panelOnDark}; }
QToolButton[kit="menuOnDark"]::menu-indicator { image: none; width: 0; }
QWidget[kit="bottomBar"] { background: {surface}; border-top: 1px solid {lines}; }
QToolButton[kit="bottomEntry"] { border: none; color: {textSecondary}; padding: 6px; border-radius: 12px; }
QToolButton[kit="bottomEntry"]:checked { background: {brandTint}; color: {brandText}; }
QToolButton[kit="navEntry"][keyboardFocus="true"], QToolButton[kit="menuOnDark"][keyboardFocus="true"] {
    border: 2px solid {surface}; }
QToolButton[kit="navEntry"][keyboardFocus="true"] { padding: 7px 10px; }
QToolButton[kit="menuOnDark"][keyboardFocus="true"] { padding: 2px 6px; }
QToolButton[kit="dangerLinkOnDark"][keyboardFocus="true"] { border-bottom: 2px solid {dangerOnDark}; padding: 6px 0 4px 0; }
QToolButton[kit="bottomEntry"][keyboardFocus="true"] { border: 2px solid {brand}; padding: 4px; }

QPushButton[kit="link"] { color: {brandText}; background: transparent; border: none; padding: 8px 12px;
                          {semibold} }
QPushButton[kit="dangerLink"] { color: {danger}; background: transparent; border: none; padding: 8px 12px;
                                {semibold} }
QToolButton[kit="localeChoice"] { color: {textMuted}; background: transparent; border: none; padding: 2px 3px; }
QToolButton[kit="localeChoice"]:hover { color: {textSecondary}; }
QToolButton[kit="localeChoice"]:checked { color: {brandText}; }
QPushButton[kit="link"][keyboardFocus="true"], QPushButton[kit="dangerLink"][keyboardFocus="true"] {
    border: 2px solid {brand}; border-radius: 6px; padding: 6px 10px; }
QToolButton[kit="localeChoice"][keyboardFocus="true"] { border-bottom: 2px solid {brand}; padding: 2px 3px 0 3px; }
QLabel[kit="successMark"] { color: {success}; background: {successTint}; border-radius: 28px; }

QProgressBar { border: none; background: {brandTint}; border-radius: 3px; }
QProgressBar::chunk { background: {brand}; border-radius: 3px; }
)"));
    return sheet;
}

// Sets the role that the kit selectors of the sheet match. The role is read as Latin-1 and has to
// be spelled as in the sheet; an unknown one just matches no kit rule.
void setKitRole(QWidget* widget, const char* role) {
    widget->setProperty("kit", QString::fromLatin1(role));
    // Qt does not look at property selectors again when a property changes, so the widget is
    // unpolished and polished to pick up its new rules.
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
}

void setStyleFlag(QWidget* widget, const char* name, bool value) {
    // Does nothing when the flag already has the value, which saves a costly restyle. An unset
    // property also reads as false, so isValid lets a first explicit false through.
    if (widget->property(name).toBool() == value && widget->property(name).isValid()) return;
    widget->setProperty(name, value);
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}

namespace {

// A font file's weight class (OS/2 usWeightClass): what the font system
// files the face under, whatever its names say.
int weightOf(const QByteArray& data) {
    // The size of 12 has no bearing on the result: the font is built just to reach its table.
    const QByteArray os2 = QRawFont(data, 12).fontTable("OS/2");
    // The weight fills bytes 4 and 5, so fewer than six bytes means the table is missing or cut
    // short and the face counts as regular.
    if (os2.size() < 6) return QFont::Normal;
    // Font tables are big-endian: the bytes 02 58 read as 600.
    return qFromBigEndian<quint16>(os2.constData() + 4);
}

}  // namespace

// Registers the embedded fonts and returns how many were taken. Each accepted face is also noted
// with its families and weight, which is what faceRequest later searches.
int loadFonts() {
    initFontResources();
    // -1 means not yet run, which keeps it apart from a run that found no usable font and left 0.
    static int loaded = -1;
    if (loaded >= 0) return loaded;  // once: the faces are registered for the process
    loaded = 0;
    QDirIterator it(QStringLiteral(":/fonts"));
    while (it.hasNext()) {
        QFile file(it.next());
        if (!file.open(QIODevice::ReadOnly)) continue;
        const QByteArray data = file.readAll();
        const int id = QFontDatabase::addApplicationFontFromData(data);
        // A file that Qt does not accept is skipped and not counted; the remaining ones are still
        // loaded.
        if (id < 0) continue;
        ++loaded;
        addEmbeddedFace({QFontDatabase::applicationFontFamilies(id), weightOf(data)});
    }
    return loaded;
}

QFont iconFont(qreal pixelSize) {
    QFont font(QStringLiteral("Material Icons"));
    // Pixel sizes are whole numbers, so a fractional size is rounded: 18 at ratio 1.25 is 22.5 and
    // becomes 23.
    font.setPixelSize(qRound(pixelSize));
#ifdef Q_OS_WIN
    font.setHintingPreference(QFont::PreferFullHinting);  // by GDI, as the text styles (typography.cpp)
#endif
    return font;
}

// Adds one glyph to the icon as a set of pixmaps, one per common screen scale, so that Qt can
// choose a sharp one. They are added for the normal mode and the given state; call again with
// another state for a different colour when checked.
void addGlyph(QIcon& icon, QChar glyph, const QColor& color, int size, QIcon::State state) {
    for (const qreal ratio : {1.0, 1.25, 1.5, 1.75, 2.0}) {
        // At size 20 and ratio 1.5 this is 30 by 30 device pixels, with the glyph drawn at 30
        // pixels too.
        QPixmap pixmap(QSize(size, size) * ratio);
        // A new pixmap has undefined contents, so it is cleared before anything is drawn on it.
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setFont(iconFont(size * ratio));
        painter.setPen(color);
        painter.drawText(pixmap.rect(), Qt::AlignCenter, QString(glyph));
        painter.end();
        // Set after the drawing, which worked in device pixels. From here on the 30-pixel pixmap
        // counts as 20 wide; set earlier, it would have scaled the glyph a second time.
        pixmap.setDevicePixelRatio(ratio);
        icon.addPixmap(pixmap, QIcon::Normal, state);
    }
}

namespace {

// True while a Tab key press is being delivered (or a caller hands focus on
// for the keyboard): Qt also gives focus "by Tab" when the focused control
// is hidden, which no key caused and which must draw no ring.
bool g_keyboardMove = false;

// Watches the events of the whole application and keeps "keyboardFocus" true on the widget that
// got focus by keyboard. It observes and returns false in every case, so no event is held back.
class KeyboardFocusMarks final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            // One key press can pass through here several times, for the window and then for
            // widgets; the flag test keeps it from queuing a timer for each.
            if ((key == Qt::Key_Tab || key == Qt::Key_Backtab) && !g_keyboardMove) {
                // The focus change happens inside this key's delivery; the
                // flag ends with it, on the loop's next turn.
                g_keyboardMove = true;
                QTimer::singleShot(0, this, [] { g_keyboardMove = false; });
            }
            return false;
        }
        // Windows and other objects that are not widgets get focus events as well, and the cast
        // below holds for widgets alone.
        if ((type != QEvent::FocusIn && type != QEvent::FocusOut) || !watched->isWidgetType()) return false;
        auto* widget = static_cast<QWidget*>(watched);
        // Stays false for FocusOut, so a widget that loses focus loses its ring whatever the
        // reason.
        bool fromKeyboard = false;
        if (type == QEvent::FocusIn) {
            fromKeyboard = focusFromKeyboard(static_cast<QFocusEvent*>(event)->reason());
        }
        // Compared here first, so that a widget which never had the mark is not given an explicit
        // false and restyled for it.
        if (widget->property("keyboardFocus").toBool() != fromKeyboard) setStyleFlag(widget, "keyboardFocus", fromKeyboard);
        return false;
    }
};

}  // namespace

void markKeyboardFocus(QApplication& app) {
    // A QPointer turns null when the application deletes the filter it owns, so a later
    // QApplication in the same process gets a new one, while repeated calls for the same one add
    // nothing.
    static QPointer<KeyboardFocusMarks> marks;
    if (marks) return;
    marks = new KeyboardFocusMarks(&app);
    app.installEventFilter(marks);
}

// A shortcut counts on its own. A Tab reason counts only while g_keyboardMove is set, because Qt
// reports the same reason when it moves focus away from a control that was hidden.
bool focusFromKeyboard(Qt::FocusReason reason) {
    return reason == Qt::ShortcutFocusReason ||
           (g_keyboardMove && (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason));
}

// Moves focus from code as if the user had pressed Tab, so that the ring shows, for example after
// a dialog was opened by keyboard.
void giveKeyboardFocus(QWidget* widget) {
    if (widget->hasFocus()) {
        // Already focused (by the window, say): no focus event will come.
        setStyleFlag(widget, "keyboardFocus", true);
        return;
    }
    // The former value is put back instead of false: during a Tab press the flag is already set
    // and must last until its timer clears it.
    const bool before = g_keyboardMove;
    g_keyboardMove = true;
    // The flag has to be up during this call, because the filter asks focusFromKeyboard when the
    // focus event arrives.
    widget->setFocus(Qt::TabFocusReason);
    g_keyboardMove = before;
}

// Both parts are needed: focus alone may have come from the mouse, and the property alone does not
// prove that the widget holds focus now.
bool hasKeyboardFocus(const QWidget* widget) { return widget->hasFocus() && widget->property("keyboardFocus").toBool(); }

// Needs to run before widgets are shown in the theme's look. The filter goes in first, so that
// focus changes are marked from the start.
void applyTheme(QApplication& app) {
    markKeyboardFocus(app);
    // Comes before the body font and the sheet, which pick their family names from the faces
    // registered here.
    loadFonts();
    app.setFont(typography::body().font);
    QPalette palette = app.palette();
    // Setting a role without a group sets it for active, inactive and disabled alike, so
    // greyed-out looks have to come from the sheet's :disabled rules. The palette serves what the
    // sheet does not style.
    palette.setColor(QPalette::Window, colors::page);
    palette.setColor(QPalette::WindowText, colors::text);
    palette.setColor(QPalette::Base, colors::surface);
    palette.setColor(QPalette::Text, colors::text);
    palette.setColor(QPalette::Button, colors::surface);
    palette.setColor(QPalette::ButtonText, colors::text);
    palette.setColor(QPalette::Highlight, colors::brand);
    palette.setColor(QPalette::PlaceholderText, colors::textMuted);
    app.setPalette(palette);
    // Applied last, once the fonts are registered, because the sheet is built at its first use and
    // not built again.
    app.setStyleSheet(applicationStyleSheet());
}

}  // namespace vireo
