/*
 * Offers a switch that turns starting at login on or off for one program, and keeps that switch
 * equal to what the system's entry says. The constructor settles the program path, builds the row
 * and ends with a first read. A toggle goes to change(), which writes the entry, reads it back and
 * then chooses between a log line and an error toast. The wish itself is stored nowhere here, so
 * showing the card again simply reads the entry once more.
 */
#include "features/settings/start_at_login_card.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "core/services/app_logger.h"
#include "theme/theme.h"
#include "widgets/toast.h"
#include "widgets/vireo_card.h"
#include "widgets/vireo_switch.h"

namespace vireo {

namespace {

const QString kTag = QStringLiteral("SettingsScreen");

}  // namespace

StartAtLoginCard::StartAtLoginCard(AppLogger& logger, AutostartPlaces places, QWidget* parent,
                                   std::filesystem::path program)
    : QWidget(parent), m_logger(logger), m_places(std::move(places)), m_program(std::move(program)) {
    setObjectName(QStringLiteral("startAtLoginCard"));
    // The resolved file, not a link to it: what the entry names keeps
    // pointing at this installation.
    if (m_program.empty()) m_program = QCoreApplication::applicationFilePath().toStdU16String();
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* card = new VireoCard(this);
    outer->addWidget(card);

    auto* content = new QWidget(card);
    auto* line = new QHBoxLayout(content);
    line->setContentsMargins(20, 16, 20, 16);
    line->setSpacing(14);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    m_label = new QLabel(content);
    m_label->setObjectName(QStringLiteral("startAtLoginLabel"));
    m_label->setWordWrap(true);
    typography::body(14, 700).applyTo(m_label);
    m_note = new QLabel(content);
    m_note->setObjectName(QStringLiteral("startAtLoginNote"));
    m_note->setWordWrap(true);
    typography::body(13, 400, colors::textSecondary).applyTo(m_note);
    texts->addWidget(m_label);
    texts->addWidget(m_note);
    line->addLayout(texts, 1);
    m_switch = new VireoSwitch(false, content);
    m_switch->setObjectName(QStringLiteral("startAtLogin"));
    m_label->setBuddy(m_switch);  // a screen reader names the switch by it
    line->addWidget(m_switch, 0, Qt::AlignVCenter);
    card->body()->addWidget(content);
    connect(m_switch, &VireoSwitch::toggled, this, &StartAtLoginCard::change);

    // The labels were made without text, so this gives them their first one; readBack() then
    // replaces the switch's provisional off with the real state.
    retranslate();
    readBack();
}

StartAtLoginCard::~StartAtLoginCard() = default;

// Reads back before judging the outcome, so the switch ends on the system's answer and not on the
// request. Example: change(true) gives no failure text but startsAtLogin() says false; the switch
// returns to off, differs from `enabled`, and the change is reported as failed.
void StartAtLoginCard::change(bool enabled) {
    const std::string failure = setStartsAtLogin(m_program, enabled, m_places);
    readBack();
    const QString program = QString::fromStdU16String(m_program.u16string());
    if (failure.empty() && m_switch->value() == enabled) {
        m_logger.info(kTag, (enabled ? QStringLiteral("inicio con la sesión activado: ")
                                     : QStringLiteral("inicio con la sesión desactivado: ")) +
                                program);
        return;
    }
    // Written, yet the system would not start this program: said as a failure.
    const QString reason = failure.empty() ? QStringLiteral("la entrada no quedó como se pidió")
                                           : QString::fromStdString(failure);
    // The reason goes to the log only; the toast stays general.
    m_logger.warn(kTag, QStringLiteral("no se pudo cambiar el inicio con la sesión (%1): %2")
                            .arg(enabled ? QStringLiteral("activar") : QStringLiteral("desactivar"), reason));
    showVireoToast(this, tr("No se pudo cambiar el inicio automático."), VireoToastType::error);
}

// Asks with the same program and places that change() writes with; otherwise the switch would
// describe another entry.
void StartAtLoginCard::readBack() { m_switch->setValue(startsAtLogin(m_program, m_places)); }

void StartAtLoginCard::retranslate() {
#ifdef Q_OS_WIN
    m_label->setText(tr("Iniciar con Windows"));
#else
    m_label->setText(tr("Iniciar al abrir la sesión"));
#endif
    m_note->setText(
        tr("Al entrar en la sesión, el agente se abre en el área de notificación, sin mostrar la ventana."));
}

void StartAtLoginCard::changeEvent(QEvent* event) {
    // Texts set through tr() do not follow a new language by themselves, so they are set again.
    if (event->type() == QEvent::LanguageChange) retranslate();
    QWidget::changeEvent(event);
}

// Someone may have changed it meanwhile (the desktop's own settings, the
// Task Manager): shown as it is now whenever the screen comes back.
void StartAtLoginCard::showEvent(QShowEvent* event) {
    readBack();
    QWidget::showEvent(event);
}

}  // namespace vireo
