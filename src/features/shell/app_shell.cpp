#include "features/shell/app_shell.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/navigation.h"
#include "app/session_controller.h"
#include "features/shell/screens.h"
#include "theme/theme.h"
#include "widgets/vireo_switch.h"

namespace vireo {
namespace {

struct Entry {
    AppScreen screen;
    QChar icon;  // Material icon code point
};

const Entry kEntries[] = {{AppScreen::dashboard, QChar(0xE871)},  // dashboard
                          {AppScreen::printers, QChar(0xE8AD)},   // print
                          {AppScreen::templates, QChar(0xE8B0)},  // receipt_long (receipt)
                          {AppScreen::activity, QChar(0xE889)},   // history
                          {AppScreen::settings, QChar(0xE429)}};  // tune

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

QToolButton* entryButton(const Entry& entry, bool vertical, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setCheckable(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setToolButtonStyle(vertical ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonTextBesideIcon);
    button->setProperty("icon-glyph", QString(entry.icon));
    button->setObjectName(QStringLiteral("nav-%1").arg(int(entry.screen)));
    return button;
}

QIcon glyphIcon(QChar glyph, const QColor& color) {
    QPixmap pixmap(40, 40);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setFont(iconFont(36));
    painter.setPen(color);
    painter.drawText(pixmap.rect(), Qt::AlignCenter, QString(glyph));
    return QIcon(pixmap);
}

QLabel* logo(int size, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setPixmap(QPixmap(QStringLiteral(":/assets/images/vireo_logo.png"))
                         .scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    return label;
}

}  // namespace

AppShell::AppShell(SessionController& session, CurrentScreen& current, QWidget* parent)
    : QWidget(parent), m_session(session), m_current(current), m_screen(new PlaceholderScreen(this)) {
    setObjectName(QStringLiteral("appShell"));
    m_sidebar = buildSidebar();
    m_topBar = buildTopBar();
    m_bottomBar = buildBottomBar();
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* column = new QVBoxLayout();
    column->setSpacing(0);
    column->addWidget(m_topBar);
    column->addWidget(m_screen, 1);
    column->addWidget(m_bottomBar);
    row->addWidget(m_sidebar);
    row->addLayout(column, 1);
    connect(&m_session, &SessionController::stateChanged, this, &AppShell::refresh);
    connect(&m_current, &CurrentScreen::stateChanged, this, &AppShell::refresh);
    setCompact(width() < kCompactBelow);
    refresh();
}

AppShell::~AppShell() = default;

QWidget* AppShell::buildSidebar() {
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("sidebar"));
    bar->setFixedWidth(256);
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setStyleSheet(QStringLiteral(
        "#sidebar { background: #0A1F2E; } QLabel { color: #C9D3DB; }"
        "QToolButton { color: #C9D3DB; border: none; border-radius: 8px; padding: 9px 12px; text-align: left; }"
        "QToolButton:checked { background: #0087CC; color: white; }"));
    auto* column = new QVBoxLayout(bar);
    column->setContentsMargins(18, 22, 18, 18);
    auto* brand = new QHBoxLayout();
    brand->setSpacing(10);
    brand->addWidget(logo(34, bar));
    auto* names = new QVBoxLayout();
    auto* vireo = new QLabel(QStringLiteral("VIREO"), bar);
    typography::heading(16, Qt::white).applyTo(vireo);
    m_subtitle = new QLabel(bar);
    typography::label(10.5, 600, colors::textMuted).applyTo(m_subtitle);
    names->addWidget(vireo);
    names->addWidget(m_subtitle);
    brand->addLayout(names, 1);
    column->addLayout(brand);
    column->addSpacing(18);

    auto* info = new QFrame(bar);
    info->setStyleSheet(QStringLiteral("QFrame { background: rgba(255,255,255,0.05); border-radius: 10px; }"
                                       " QLabel { background: transparent; }"));
    auto* grid = new QVBoxLayout(info);
    m_centerCaption = new QLabel(info);
    m_centerName = new QLabel(info);
    m_agentCaption = new QLabel(info);
    m_agentName = new QLabel(info);
    m_centerName->setObjectName(QStringLiteral("sidebarCenter"));
    m_agentName->setObjectName(QStringLiteral("sidebarAgent"));
    for (QLabel* caption : {m_centerCaption, m_agentCaption}) typography::label(10.5, 700, colors::textMuted).applyTo(caption);
    for (QLabel* value : {m_centerName, m_agentName}) typography::body(13.5, 600, Qt::white).applyTo(value);
    grid->addWidget(m_centerCaption);
    grid->addWidget(m_centerName);
    grid->addWidget(m_agentCaption);
    grid->addWidget(m_agentName);
    auto* line = new QHBoxLayout();
    m_sideDot = new StatusDot(colors::danger, false, info);
    m_connection = new QLabel(info);
    m_connection->setObjectName(QStringLiteral("connectionText"));
    typography::body(12.5, 600, Qt::white).applyTo(m_connection);
    line->addWidget(m_sideDot);
    line->addWidget(m_connection, 1);
    grid->addLayout(line);
    column->addWidget(info);
    column->addSpacing(14);

    m_sideEntries = new QButtonGroup(bar);
    for (const Entry& entry : kEntries) {
        QToolButton* button = entryButton(entry, false, bar);
        button->setIcon(glyphIcon(entry.icon, QColor(0xC9D3DB)));
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        m_sideEntries->addButton(button, int(entry.screen));
        column->addWidget(button);
    }
    connect(m_sideEntries, &QButtonGroup::idClicked, this, [this](int id) { m_current.set(AppScreen(id)); });
    column->addStretch();
    m_version = new QLabel(bar);
    m_version->setObjectName(QStringLiteral("versionLine"));
    typography::mono(11, colors::textMuted).applyTo(m_version);
    column->addWidget(m_version);
    m_unpairLink = new QToolButton(bar);
    m_unpairLink->setObjectName(QStringLiteral("unpairLink"));
    m_unpairLink->setCursor(Qt::PointingHandCursor);
    m_unpairLink->setStyleSheet(QStringLiteral("QToolButton { color: #F28B8B; background: transparent; padding: 6px 0; }"));
    connect(m_unpairLink, &QToolButton::clicked, this, &AppShell::unpairRequested);
    column->addWidget(m_unpairLink);
    return bar;
}

QWidget* AppShell::buildTopBar() {
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("topBar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setStyleSheet(QStringLiteral("#topBar { background: #0A1F2E; } QLabel { color: white; }"
                                      " QToolButton { color: white; border: none; font-size: 20px; }"));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(14, 10, 10, 10);
    row->addWidget(logo(28, bar));
    auto* names = new QVBoxLayout();
    auto* title = new QHBoxLayout();
    m_topTitle = new QLabel(bar);
    m_topTitle->setObjectName(QStringLiteral("topTitle"));
    typography::heading(15, Qt::white).applyTo(m_topTitle);
    m_topDot = new StatusDot(colors::danger, false, bar);
    title->addWidget(m_topTitle);
    title->addWidget(m_topDot);
    title->addStretch();
    m_topAgent = new QLabel(bar);
    typography::body(12, 400, QColor(0xC9D3DB)).applyTo(m_topAgent);
    names->addLayout(title);
    names->addWidget(m_topAgent);
    row->addLayout(names, 1);
    m_menu = new QToolButton(bar);
    m_menu->setObjectName(QStringLiteral("shellMenu"));
    m_menu->setText(QString(QChar(0x22EE)));
    m_menu->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(m_menu);
    menu->addAction(QString(), this, &AppShell::unpairRequested)->setObjectName(QStringLiteral("unpair"));
    m_menu->setMenu(menu);
    row->addWidget(m_menu);
    return bar;
}

QWidget* AppShell::buildBottomBar() {
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("bottomBar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setStyleSheet(QStringLiteral("#bottomBar { background: white; border-top: 1px solid #E3E8ED; }"
                                      " QToolButton { border: none; color: #516272; padding: 6px; border-radius: 12px; }"
                                      " QToolButton:checked { background: #EAF6FC; color: #0077B3; }"));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(6, 6, 6, 6);
    m_bottomEntries = new QButtonGroup(bar);
    for (const Entry& entry : kEntries) {
        QToolButton* button = entryButton(entry, true, bar);
        button->setIcon(glyphIcon(entry.icon, colors::textSecondary));
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        m_bottomEntries->addButton(button, int(entry.screen));
        row->addWidget(button);
    }
    connect(m_bottomEntries, &QButtonGroup::idClicked, this, [this](int id) { m_current.set(AppScreen(id)); });
    return bar;
}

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

void AppShell::refresh() {
    const SessionState& state = m_session.state();
    const std::optional<HardwareConfig>& config = state.config;
    const bool connected = state.status == SessionStatus::ready && config.has_value();
    const QString none = QStringLiteral("—");
    m_subtitle->setText(tr("AGENTE DE IMPRESIÓN"));
    m_centerCaption->setText(tr("CENTRO"));
    m_agentCaption->setText(tr("EQUIPO"));
    const QString center = config ? config->centerName : none;
    const QString agent = config ? config->agentName : none;
    m_centerName->setText(m_centerName->fontMetrics().elidedText(center, Qt::ElideRight, 190));
    m_agentName->setText(m_agentName->fontMetrics().elidedText(agent, Qt::ElideRight, 190));
    m_connection->setText(connected ? tr("Conectado") : tr("Sin conexión"));
    m_sideDot->set(connected ? colors::connectedOnDark : colors::danger, connected);
    m_topDot->set(connected ? colors::connectedOnDark : colors::danger, connected);
    m_version->setText(QStringLiteral("v%1 · %2")
                           .arg(QCoreApplication::applicationVersion().isEmpty()
                                    ? QStringLiteral("…")
                                    : QCoreApplication::applicationVersion(),
                                tr("Escritorio")));
    m_unpairLink->setText(tr("Desvincular equipo"));
    m_menu->menu()->actions().first()->setText(tr("Desvincular equipo"));
    m_topTitle->setText(config ? config->centerName : QStringLiteral("VIREO"));
    m_topAgent->setText(config ? config->agentName : QString());
    m_topAgent->setVisible(config.has_value());
    for (const Entry& entry : kEntries) {
        for (QButtonGroup* group : {m_sideEntries, m_bottomEntries}) {
            QAbstractButton* button = group->button(int(entry.screen));
            button->setText(entryLabel(entry.screen));
            button->setChecked(entry.screen == m_current.state());
        }
    }
    m_screen->setName(entryLabel(m_current.state()));
}

}  // namespace vireo
