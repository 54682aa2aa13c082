/*
 * Assembles the common frame of a screen: a scroll page, and on it a column with title, subtitle
 * and a gap. buildScreenPage() returns pointers to these parts but leaves the column's margins and
 * the title's font unset. setScreenPageCompact() supplies both and can be called again when the
 * layout switches.
 */
#include "widgets/screen_page.h"

#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

#include "theme/theme.h"
#include "widgets/scroll_page.h"

namespace vireo {

ScreenPage buildScreenPage(QWidget* screen, const QString& name, int gapAfter) {
    screen->setObjectName(name + QStringLiteral("Screen"));
    // Without this attribute a QWidget subclass does not paint a background given by a style
    // sheet.
    screen->setAttribute(Qt::WA_StyledBackground);
    setKitRole(screen, "screen");
    ScreenPage built;
    built.scroll = ScrollPage::filling(screen);
    QWidget* page = built.scroll->page();
    built.column = new QVBoxLayout(page);
    built.column->setSpacing(0);
    built.title = new QLabel(page);
    built.title->setObjectName(name + QStringLiteral("Title"));
    built.title->setWordWrap(true);
    built.subtitle = new QLabel(page);
    built.subtitle->setObjectName(name + QStringLiteral("Subtitle"));
    built.subtitle->setWordWrap(true);
    typography::body(14, 400, colors::textSecondary).applyTo(built.subtitle);
    built.column->addWidget(built.title);
    built.column->addSpacing(4);
    built.column->addWidget(built.subtitle);
    built.column->addSpacing(gapAfter);
    return built;
}

int screenSideMargin(bool compact) {
    return compact ? 16 : 44;
}

void setScreenPageCompact(QVBoxLayout* column, QLabel* title, bool compact) {
    const int side = screenSideMargin(compact);
    column->setContentsMargins(side, compact ? 18 : 36, side, 28);
    typography::heading(compact ? 21 : 25).applyTo(title);
}

}  // namespace vireo
