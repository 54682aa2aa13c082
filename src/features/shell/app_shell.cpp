/*
 * Lays out navigation around a host widget that shows one screen at a time, in a wide and a
 * compact form that are both built at the start. A click on an entry only sets the current screen;
 * the change it signals runs refresh(), which rewrites the texts, checks the matching entry in
 * both bars and swaps the screen. Screens are built on first view and kept in m_built, until a
 * change of credential drops them all. On a session change followSession() has to run before
 * refresh(), so that the new pairing doesn't get the old screens.
 */
#include "features/shell/app_shell.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/current_screen.h"
#include "app/session_controller.h"
#include "features/shell/placeholder_screen.h"
#include "features/shell/screen_error_box.h"
#include "theme/theme.h"
#include "widgets/screen_page.h"
#include "widgets/brand_header.h"
#include "widgets/divider.h"
#include "widgets/scroll_page.h"
#include "widgets/status_dot.h"

namespace vireo {
namespace {

struct Entry {
    AppScreen screen;
    QChar icon;  // Material icon code point
};

// The order here is the order of the entries in both bars. A screen may appear once only, since
// its enum value is the button's id in each group.
const Entry kEntries[] = {{AppScreen::dashboard, QChar(0xE871)},  // dashboard
                          {AppScreen::printers, QChar(0xE8AD)},   // print
                          {AppScreen::templates, QChar(0xE8B0)},  // receipt_long (receipt)
                          {AppScreen::activity, QChar(0xE889)},   // history
                          {AppScreen::settings, QChar(0xE429)}};  // tune

// Translated at each call rather than stored in kEntries, so a language change shows with the next
// refresh(). The context is spelled out because a free function has no tr().
QString entryLabel(AppScreen screen) {
    switch (screen) {
        case AppScreen::dashboard: return QCoreApplication::translate("AppShell", "Panel");
        case AppScreen::printers: return QCoreApplication::translate("AppShell", "Impresoras");
        case AppScreen::templates: return QCoreApplication::translate("AppShell", "Plantillas");
        case AppScreen::activity: return QCoreApplication::translate("AppShell", "Actividad");
        case AppScreen::settings: return QCoreApplication::translate("AppShell", "Ajustes");
    }
    return {};
}

constexpr int kIconSize = 20;

// The entry's icon, drawn in the colour of each state: the selected entry
// takes the selected text's colour.
QIcon glyphIcon(QChar glyph, const QColor& normal, const QColor& selected) {
    // Off and On follow the button's checked state, so checking an entry changes its icon without
    // setting a new one.
    QIcon icon;
    addGlyph(icon, glyph, normal, kIconSize, QIcon::Off);
    addGlyph(icon, glyph, selected, kIconSize, QIcon::On);
    return icon;
}

QToolButton* entryButton(const Entry& entry, bool vertical, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setCheckable(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setToolButtonStyle(vertical ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonTextBesideIcon);
    button->setIconSize(QSize(kIconSize, kIconSize));
    // Both bars use the same names: the settings entry of the sidebar and that of the bottom bar
    // are called alike, so a lookup by name has to start from one of the bars.
    button->setObjectName(QStringLiteral("nav-%1").arg(int(entry.screen)));
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setKitRole(button, vertical ? "bottomEntry" : "navEntry");
    typography::body(vertical ? 11.5 : 14, vertical ? 600 : 500).applyTo(button);
    return button;
}

QLabel* logo(int size, QWidget* parent) {
    auto* label = new QLabel(parent);
    // Scaled for the screen's pixels: one scaled to `size` would be blown up
    // (and blurred) at 125 % or 150 %.
    const qreal ratio = parent->devicePixelRatioF();
    QPixmap pixmap = QPixmap(QStringLiteral(":/assets/images/vireo_logo.png"))
                         .scaled(QSize(size, size) * ratio, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // Makes the pixmap count in logical pixels again. For size 28 at 150 % the image is scaled to
    // 42 pixels, and with the ratio of 1.5 it still takes up 28; without this line it would be
    // laid out at 42.
    pixmap.setDevicePixelRatio(ratio);
    label->setPixmap(pixmap);
    return label;
}

}  // namespace

AppShell::AppShell(SessionController& session, CurrentScreen& current, ScreenFactory screens, QWidget* parent)
    : QWidget(parent),
      m_session(session),
      m_current(current),
      m_screens(std::move(screens)),
      m_screenHost(new QWidget(this)) {
    setObjectName(QStringLiteral("appShell"));
    // The three bars come before the first refresh(), which writes to their labels, menu and
    // button groups without testing for null.
    m_sidebar = buildSidebar();
    m_topBar = buildTopBar();
    m_bottomBar = buildBottomBar();
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* column = new QVBoxLayout();
    column->setSpacing(0);
    column->addWidget(m_topBar);
    // All built screens share this one layout; showCurrentScreen() keeps all but one hidden, so
    // the visible one fills the host.
    auto* host = new QVBoxLayout(m_screenHost);
    host->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_screenHost, 1);
    column->addWidget(m_bottomBar);
    row->addWidget(m_sidebar);
    row->addLayout(column, 1);
    // Noted before the signal is connected, so that a first state change with the same credential
    // isn't taken for a new pairing.
    m_screensFor = m_session.state().credential;
    // The order matters: refresh() ends in showCurrentScreen(), which would find the former
    // pairing's screen in m_built if followSession() had not emptied it first.
    connect(&m_session, &SessionController::stateChanged, this, [this] {
        followSession();
        refresh();
    });
    connect(&m_current, &CurrentScreen::stateChanged, this, &AppShell::refresh);
    // Called directly because resizeEvent() acts only when the mode changes: m_compact starts as
    // false, so a wide shell would otherwise keep the compact bars visible beside the sidebar.
    setCompact(width() < kCompactBelow);
    refresh();
}

AppShell::~AppShell() = default;

QWidget* AppShell::buildSidebar() {
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("sidebar"));
    bar->setFixedWidth(256);
    bar->setAttribute(Qt::WA_StyledBackground);
    setKitRole(bar, "sidebar");
    // A short window scrolls the sidebar rather than squeezing it.
    auto* scroll = ScrollPage::filling(bar);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QWidget* content = scroll->page();

    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(18, 22, 18, 18);
    column->setSpacing(4);
    column->addWidget(new BrandHeader(BrandHeader::Tone::dark, content));
    column->addSpacing(18);

    auto* info = new QFrame(content);
    setKitRole(info, "sidebarPanel");
    auto* grid = new QVBoxLayout(info);
    grid->setContentsMargins(12, 10, 12, 10);
    grid->setSpacing(2);
    m_centerCaption = new QLabel(info);
    m_centerName = new QLabel(info);
    m_agentCaption = new QLabel(info);
    m_agentName = new QLabel(info);
    m_centerName->setObjectName(QStringLiteral("sidebarCenter"));
    m_agentName->setObjectName(QStringLiteral("sidebarAgent"));
    for (QLabel* caption : {m_centerCaption, m_agentCaption}) typography::label(10.5, 700, colors::textMuted).applyTo(caption);
    for (QLabel* value : {m_centerName, m_agentName}) typography::body(13.5, 600, colors::surface).applyTo(value);
    grid->addWidget(m_centerCaption);
    grid->addWidget(m_centerName);
    grid->addSpacing(6);
    grid->addWidget(m_agentCaption);
    grid->addWidget(m_agentName);
    grid->addSpacing(8);
    grid->addWidget(new Divider(Divider::Tone::dark, info));
    grid->addSpacing(8);
    auto* line = new QHBoxLayout();
    line->setSpacing(8);
    // Starts as disconnected; refresh() at the end of the constructor sets the real state.
    m_sideDot = new StatusDot(colors::danger, false, info);
    m_connection = new QLabel(info);
    m_connection->setObjectName(QStringLiteral("connectionText"));
    typography::body(12.5, 600, colors::surface).applyTo(m_connection);
    line->addWidget(m_sideDot);
    line->addWidget(m_connection, 1);
    grid->addLayout(line);
    column->addWidget(info);
    column->addSpacing(14);

    // A button group is exclusive by default, so one entry at most is checked in each bar.
    m_sideEntries = new QButtonGroup(content);
    for (const Entry& entry : kEntries) {
        QToolButton* button = entryButton(entry, false, content);
        button->setIcon(glyphIcon(entry.icon, colors::textOnDark, colors::surface));
        m_sideEntries->addButton(button, int(entry.screen));
        column->addWidget(button);
    }
    // idClicked comes from clicks only, not from setChecked(), so refresh() can check entries
    // without setting the current screen again.
    connect(m_sideEntries, &QButtonGroup::idClicked, this, [this](int id) { m_current.set(AppScreen(id)); });
    column->addStretch();
    column->addSpacing(12);
    column->addWidget(new Divider(Divider::Tone::dark, content));
    column->addSpacing(10);
    m_version = new QLabel(content);
    m_version->setObjectName(QStringLiteral("versionLine"));
    typography::mono(11, colors::textMuted).applyTo(m_version);
    column->addWidget(m_version);
    m_unpairLink = new QToolButton(content);
    m_unpairLink->setObjectName(QStringLiteral("unpairLink"));
    m_unpairLink->setCursor(Qt::PointingHandCursor);
    setKitRole(m_unpairLink, "dangerLinkOnDark");
    connect(m_unpairLink, &QToolButton::clicked, this, &AppShell::unpairRequested);
    column->addWidget(m_unpairLink);
    return bar;
}

QWidget* AppShell::buildTopBar() {
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("topBar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    setKitRole(bar, "topBar");
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(14, 10, 10, 10);
    row->addWidget(logo(28, bar));
    auto* names = new QVBoxLayout();
    names->setSpacing(1);
    auto* title = new QHBoxLayout();
    title->setSpacing(8);
    m_topTitle = new QLabel(bar);
    m_topTitle->setObjectName(QStringLiteral("topTitle"));
    typography::heading(15, colors::surface).applyTo(m_topTitle);
    m_topDot = new StatusDot(colors::danger, false, bar);
    title->addWidget(m_topTitle);
    title->addWidget(m_topDot);
    title->addStretch();
    m_topAgent = new QLabel(bar);
    typography::body(12, 400, colors::textOnDark).applyTo(m_topAgent);
    names->addLayout(title);
    names->addWidget(m_topAgent);
    row->addLayout(names, 1);
    m_menu = new QToolButton(bar);
    m_menu->setObjectName(QStringLiteral("shellMenu"));
    m_menu->setText(QString(QChar(0xE5D4)));  // more_vert
    m_menu->setFont(iconFont(22));
    m_menu->setPopupMode(QToolButton::InstantPopup);
    setKitRole(m_menu, "menuOnDark");
    auto* menu = new QMenu(m_menu);
    // Has to stay the menu's first action: refresh() finds it by that position to give it its
    // text.
    menu->addAction(QString(), this, &AppShell::unpairRequested)->setObjectName(QStringLiteral("unpair"));
    m_menu->setMenu(menu);
    row->addWidget(m_menu);
    return bar;
}

QWidget* AppShell::buildBottomBar() {
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("bottomBar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    setKitRole(bar, "bottomBar");
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(6, 6, 6, 6);
    // A group of its own, as an exclusive group shared with the sidebar could not keep the same
    // entry checked in both bars.
    m_bottomEntries = new QButtonGroup(bar);
    for (const Entry& entry : kEntries) {
        QToolButton* button = entryButton(entry, true, bar);
        button->setIcon(glyphIcon(entry.icon, colors::textSecondary, colors::brandText));
        m_bottomEntries->addButton(button, int(entry.screen));
        row->addWidget(button);
    }
    connect(m_bottomEntries, &QButtonGroup::idClicked, this, [this](int id) { m_current.set(AppScreen(id)); });
    return bar;
}

// Only visibility changes here. The screen stays in m_screenHost, so crossing the threshold
// rebuilds nothing and loses no input.
void AppShell::setCompact(bool compact) {
    m_compact = compact;
    m_sidebar->setVisible(!compact);
    m_topBar->setVisible(compact);
    m_bottomBar->setVisible(compact);
}

void AppShell::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const bool compact = width() < kCompactBelow;
    if (compact != m_compact) setCompact(compact);  // only when crossing the threshold
}

void AppShell::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) refresh();
    QWidget::changeEvent(event);
}

// Rewrites everything from the session and the current screen instead of tracking what changed, so
// it can be called repeatedly and for any reason once the bars exist.
void AppShell::refresh() {
    const SessionState& state = m_session.state();
    const std::optional<HardwareConfig>& config = state.config;
    // Needs both the ready status and a configuration. The names below depend on the configuration
    // alone, so a session that is no longer ready but still has one keeps its names beside a red
    // dot.
    const bool connected = state.status == SessionStatus::ready && config.has_value();
    const QString none = QStringLiteral("—");
    m_centerCaption->setText(tr("CENTRO"));
    m_agentCaption->setText(tr("EQUIPO"));
    const QString center = config ? config->centerName : none;
    const QString agent = config ? config->agentName : none;
    // The sidebar's 256 pixels less the column's margins of 18 and the panel's of 12 on both sides
    // leave 196 at most, so a name cut at 190 fits.
    m_centerName->setText(m_centerName->fontMetrics().elidedText(center, Qt::ElideRight, 190));
    m_agentName->setText(m_agentName->fontMetrics().elidedText(agent, Qt::ElideRight, 190));
    m_connection->setText(connected ? tr("Conectado") : tr("Sin conexión"));
    m_sideDot->set(connected ? colors::connectedOnDark : colors::danger, connected);
    m_topDot->set(connected ? colors::connectedOnDark : colors::danger, connected);
    // Both values go into one arg() call, so a percent sign in the version isn't taken for a
    // placeholder. An empty version gives "v…" before the platform word.
    m_version->setText(QStringLiteral("v%1 · %2")  // l10n: the platform word inside is translated
                           .arg(QCoreApplication::applicationVersion().isEmpty()
                                    ? QStringLiteral("…")
                                    : QCoreApplication::applicationVersion(),
                                tr("Escritorio")));
    m_unpairLink->setText(tr("Desvincular equipo"));
    m_menu->menu()->actions().first()->setText(tr("Desvincular equipo"));
    // The button's text is an icon glyph, which says nothing to a screen reader, so it gets a name
    // and a tooltip in words.
    m_menu->setAccessibleName(tr("Más opciones"));
    m_menu->setToolTip(tr("Más opciones"));
    // Without a configuration the compact bar shows the brand and hides the agent's line, where
    // the sidebar shows dashes.
    m_topTitle->setText(config ? config->centerName : QStringLiteral("VIREO"));  // l10n: the brand
    m_topAgent->setText(config ? config->agentName : QString());
    m_topAgent->setVisible(config.has_value());
    for (const Entry& entry : kEntries) {
        for (QButtonGroup* group : {m_sideEntries, m_bottomEntries}) {
            // Not null, because both groups got a button for each entry of the same table.
            QAbstractButton* button = group->button(int(entry.screen));
            button->setText(entryLabel(entry.screen));
            // The order of the loop doesn't matter. Going from dashboard to settings, unchecking
            // dashboard is ignored while it is the checked button of its exclusive group; checking
            // settings afterwards unchecks it.
            button->setChecked(entry.screen == m_current.state());
        }
    }
    // Before the placeholder's name is set, since this call may replace m_screen.
    showCurrentScreen();
    // m_screen is null until a screen has been shown; the cast then gives null and the block is
    // skipped.
    if (auto* placeholder = qobject_cast<PlaceholderScreen*>(m_screen.data())) {
        placeholder->setName(entryLabel(m_current.state()));
    }
}

void AppShell::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Calls made while the shell was hidden returned early, so the screen chosen meanwhile is
    // built or swapped in now. By this point isVisible() is already true.
    showCurrentScreen();
}

void AppShell::showCurrentScreen() {
    // A screen is built when somebody can see it: an agent started hidden in
    // the notification area builds none until its window is first opened.
    if (!isVisible()) return;
    const AppScreen screen = m_current.state();
    // The first access adds an empty pointer for the screen. It also becomes null if the widget is
    // destroyed elsewhere, and the screen is then built again.
    QPointer<QWidget>& built = m_built[screen];
    if (!built) {
        built = buildScreen(
            [this, screen]() -> QWidget* {
                // No factory and a factory that returns null both end in a placeholder, so this
                // function always hands back a widget.
                QWidget* made = m_screens ? m_screens(screen, m_screenHost) : nullptr;
                return made != nullptr ? made : new PlaceholderScreen(m_screenHost);
            },
            m_screenHost);
        // Hidden explicitly because a layout shows a widget added under a visible parent unless it
        // was hidden on purpose; the new screen would otherwise appear beside the one it replaces.
        built->hide();
        m_screenHost->layout()->addWidget(built);
    }
    // The usual case, as each change of the session comes through here; without this test the
    // visible screen would be hidden and shown again every time.
    if (m_screen == built) return;
    // Hidden, not deleted: a screen keeps its drafts and its pending work
    // for when the operator comes back.
    if (m_screen) m_screen->hide();
    m_screen = built;
    m_screen->show();
}

void AppShell::followSession() {
    // Another pairing (or none) is another centre: its screens start afresh.
    const std::optional<AgentCredential>& credential = m_session.state().credential;
    // Other changes of the session, such as its status or configuration, keep the credential and
    // so keep the screens. Two empty values count as equal; going from none to a pairing, or back,
    // does not.
    if (credential == m_screensFor) return;
    m_screensFor = credential;
    // The old widget lives on until the event loop deletes it, so the pointer would not become
    // null by itself in time and currentScreenWidget() would still return it.
    m_screen = nullptr;
    for (auto& [entry, built] : m_built) {
        if (!built) continue;
        // Hidden and taken out of the layout at once, because the deletion comes later and the
        // refresh() that follows may already add the new pairing's screen to the same layout.
        built->hide();
        m_screenHost->layout()->removeWidget(built);
        built->deleteLater();  // later: the switch may come from a click inside it
    }
    // With the map empty, the next showCurrentScreen() on a visible shell builds its screen anew.
    m_built.clear();
}

}  // namespace vireo
