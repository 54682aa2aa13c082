/*
 * Puts the print policies, the start, log and update cards on one scrolling page and manages the
 * draft of the policies. A configuration from the session enters through followConfig(), the
 * operator's edits through PrintPolicyCard::edited; both end in m_draft, and refresh() draws it.
 * save() sends the draft with the etag it was based on, and saved() brings the draft in line with
 * the outcome. m_saving spans that time: it stops a second save and keeps new configurations away
 * from the draft.
 */
#include "features/settings/settings_screen.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QVBoxLayout>

#include "app/busy_controller.h"
#include "app/locale_controller.h"
#include "app/session_controller.h"
#include "core/network/api_exception.h"
#include "core/services/app_logger.h"
#include "core/network/hardware_repository.h"
#include "core/utils/finish_for.h"
#include "core/utils/unhandled.h"
#include "features/common/config_write_notice.h"
#include "features/settings/logs_folder_card.h"
#include "features/settings/print_policy_card.h"
#include "features/settings/setting_note.h"
#include "features/settings/start_at_login_card.h"
#include "features/settings/update_check_card.h"
#include "theme/theme.h"
#include "widgets/screen_page.h"
#include "widgets/scroll_page.h"
#include "widgets/spinner.h"
#include "widgets/toast.h"
#include "widgets/vireo_button.h"

namespace vireo {

namespace {

const QString kTag = QStringLiteral("SettingsScreen");

// The draft and the etag are taken by value, so they live in the coroutine's own frame while it is
// suspended. The repository is only referenced and must outlive the call.
QCoro::Task<void> sendSettings(HardwareRepository& repository, PrintSettingsDraft draft, QString etag) {
    co_await repository.updateSettings(std::move(draft), std::move(etag));
}

}  // namespace

// m_write is made from m_services, not from the parameter, which has been moved from by then.
// Members are initialised in the order of their declaration, so m_services has to be declared
// before m_write.
SettingsScreen::SettingsScreen(Services services, QWidget* parent)
    : QWidget(parent),
      m_services(std::move(services)),
      m_write(m_services.session, m_services.busy, m_services.logger, kTag) {
    const ScreenPage screenPage = buildScreenPage(this, QStringLiteral("settings"), 22);
    m_scroll = screenPage.scroll;
    m_column = screenPage.column;
    m_title = screenPage.title;
    m_subtitle = screenPage.subtitle;
    QWidget* page = screenPage.scroll->page();
    m_spinner = new Spinner(36, this);
    m_spinner->setObjectName(QStringLiteral("settingsLoading"));
    // The spinner shares the screen's layout with the scroll area; refresh() shows one or the
    // other.
    layout()->addWidget(m_spinner);
    layout()->setAlignment(m_spinner, Qt::AlignCenter);

    m_policy = new PrintPolicyCard(page);
    // Closes the loop for an edit: the changed draft is stored here and goes back to the card
    // through refresh(), which is how the card comes to show it.
    connect(m_policy, &PrintPolicyCard::edited, this, [this](const PrintSettingsDraft& draft) {
        if (!m_draft.has()) return;
        m_draft.set(draft);
        refresh();
    });
    // The interface language applies at once and is this computer's own:
    // it is not part of the draft and needs no save.
    connect(m_policy, &PrintPolicyCard::interfaceLocaleChosen, this, [this](const QString& code) {
        spawn(m_services.locale.setLocale(code), QStringLiteral("LocaleController.setLocale"));
    });
    m_column->addWidget(m_policy);
    m_column->addSpacing(18);

    m_saveRow = new QWidget(page);
    auto* saveLine = new QHBoxLayout(m_saveRow);
    saveLine->setContentsMargins(0, 0, 0, 0);
    m_save = new VireoButton(QString(), VireoButton::Variant::primary, {}, m_saveRow);
    m_save->setObjectName(QStringLiteral("settingsSave"));
    saveLine->addWidget(m_save);
    saveLine->addStretch();
    m_column->addWidget(m_saveRow);
    m_column->addSpacing(34);

    // This computer's own, applied at once like the interface language.
    addHeading(page, m_startSection, m_startNote, "startSection", "startNote");
    m_startAtLogin = new StartAtLoginCard(
        m_services.logger, m_services.autostartPlaces.value_or(AutostartPlaces::ofThisSession()), page);
    m_column->addWidget(m_startAtLogin);
    m_column->addSpacing(34);

    addHeading(page, m_diagnostics, m_diagnosticsNote, "diagnosticsTitle", "diagnosticsNote");
    m_logs = new LogsFolderCard(m_services.logger, m_services.openFolder, page);
    // The export is set up only when the services supply a function for it.
    if (m_services.exportDiagnostics) m_logs->setDiagnostics(m_services.exportDiagnostics, m_services.askSaveFile);
    m_column->addWidget(m_logs);
    m_column->addSpacing(14);
    m_updateCard = new UpdateCheckCard(m_services.updates, page);
    m_column->addWidget(m_updateCard);
    m_column->addStretch();

    connect(&m_services.session, &SessionController::configChanged, this, &SettingsScreen::followConfig);
    // The interface language shown in the policy card comes from the locale controller's state, so
    // a change there has to redraw the card.
    connect(&m_services.locale, &LocaleController::stateChanged, this, &SettingsScreen::refresh);
    // resizeEvent() acts only when the compact state changes, so the first state is worked out and
    // applied here.
    m_compact = width() < kCompactBelow;
    applyCompact();
    setSaving(false);
    retranslate();
    // A configuration that arrived before this screen existed sends no further signal, so it is
    // picked up here.
    followConfig();
}

SettingsScreen::~SettingsScreen() = default;

// Fills the caller's two pointers and appends to m_column, which must be set already. The texts
// come from retranslate().
void SettingsScreen::addHeading(QWidget* page, QLabel*& title, QLabel*& explanation, const char* titleName,
                                const char* noteName) {
    title = new QLabel(page);
    title->setObjectName(QString::fromLatin1(titleName));
    typography::heading(18).applyTo(title);
    m_column->addWidget(title);
    m_column->addSpacing(4);
    explanation = settingNote(page, noteName);
    m_column->addWidget(explanation);
    m_column->addSpacing(14);
}

// Texts only: the draft and what is shown of it stay as they are.
void SettingsScreen::retranslate() {
    m_title->setText(tr("Ajustes de impresión"));
    m_subtitle->setText(tr("Qué impresora usa cada caja y cómo se maneja el cajón y los tickets parciales."));
    m_startSection->setText(tr("Inicio"));
    m_startNote->setText(tr("Cómo arranca el agente en este equipo. Se aplica al momento, sin guardar."));
    m_diagnostics->setText(tr("Diagnóstico"));
    m_diagnosticsNote->setText(tr("Registro diario de lo que hizo este equipo — vive en los datos del usuario, no "
                                  "junto al programa instalado."));
    // Depends on m_saving, so a language change in the middle of a save does not bring back the
    // idle text.
    m_save->setText(m_saving ? tr("Guardando…") : tr("Guardar ajustes"));
}

void SettingsScreen::followConfig() {
    const std::optional<HardwareConfig>& config = m_services.session.state().config;
    // While a save runs, its outcome decides what becomes of the draft.
    if (config && !m_saving) {
        // The draft is told whether the page is visible when the configuration changes;
        // showEvent() deals with a draft found stale when the page is opened again.
        m_draft.configChanged(PrintSettingsDraft::fromSettings(config->printSettings), config->etag(), isVisible());
    }
    refresh();
}

void SettingsScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    const std::optional<HardwareConfig>& config = m_services.session.state().config;
    // The draft is redrawn before the notice appears, so the operator reads it next to the values
    // that replaced the discarded ones.
    if (config && m_draft.discardIfStale(PrintSettingsDraft::fromSettings(config->printSettings), config->etag())) {
        refresh();
        showDraftDiscarded(this);
    }
}

// Without a configuration only the spinner is visible. With one the page is shown, but the policy
// card is filled only if there is a draft as well.
void SettingsScreen::refresh() {
    const std::optional<HardwareConfig>& config = m_services.session.state().config;
    m_spinner->setVisible(!config);
    m_scroll->setVisible(config.has_value());
    if (!config || !m_draft.has()) return;
    m_policy->show(*config, m_draft.value(), m_services.locale.state());
}

// Keeps the flag, the button's text and its action in step. The constructor calls it with false to
// install the action for the first time; during a save the button has none.
void SettingsScreen::setSaving(bool saving) {
    m_saving = saving;
    m_save->setText(saving ? tr("Guardando…") : tr("Guardar ajustes"));  // as in retranslate()
    if (saving) {
        m_save->setAction({});
    } else {
        m_save->setAction([this] { spawn(save(), QStringLiteral("SettingsScreen.save")); });
    }
}

// Not a coroutine itself: it checks, prepares and returns the task. The checks are repeated here
// so that a call not made through the button is covered too.
QCoro::Task<void> SettingsScreen::save() {
    if (!m_services.session.state().config || !m_draft.has() || m_saving) return nothingToWaitFor();
    setSaving(true);
    // A copy, so the log line and the request both describe the draft as it was when the save
    // began.
    const PrintSettingsDraft draft = m_draft.value();
    const QString defaultId =
        draft.defaultPrinterId ? QString::number(*draft.defaultPrinterId) : QStringLiteral("null");
    const ConfigWrite::Lines lines{
        QStringLiteral("políticas de impresión guardadas (predeterminada: %1)").arg(defaultId),
        QStringLiteral("fallo al guardar políticas de impresión")};
    // This lambda only starts sendSettings() and is no coroutine, so nothing that runs after a
    // suspension depends on its captures still existing.
    const auto write = [draft](HardwareRepository& repository, QString etag) {
        return sendSettings(repository, draft, std::move(etag));
    };
    // The etag is the one the draft was based on, not the session's current one, so a
    // configuration changed in the meantime can be reported as a conflict. Both callbacks call
    // setSaving(false), so whichever runs makes the button usable again.
    return finishFor(
        this, m_write.run(m_draft.baseEtag(), write, lines), [this](const ConfigWriteResult& result) { saved(result); },
        [this] { setSaving(false); });
}

// followConfig() leaves the draft alone during a save, so the session's present configuration is
// taken up here. After a success the draft starts anew from it. Outcomes other than success and
// conflict leave the draft as it was, with the operator's values still in place.
void SettingsScreen::saved(const ConfigWriteResult& result) {
    setSaving(false);
    if (const std::optional<HardwareConfig>& config = m_services.session.state().config) {
        const PrintSettingsDraft fresh = PrintSettingsDraft::fromSettings(config->printSettings);
        if (result.outcome == ConfigWriteResult::Outcome::saved) {
            m_draft.reset(fresh, config->etag());
        } else if (result.outcome == ConfigWriteResult::Outcome::conflict) {
            // The operator's values stay, now against the fresh configuration:
            // saving again applies them knowingly.
            m_draft.rebase(fresh, config->etag());
        }
    }
    refresh();
    showConfigWriteResult(this, result, tr("Ajustes guardados."), saveAgainConflictText());
}

void SettingsScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A width of exactly kCompactBelow counts as wide.
    const bool compact = width() < kCompactBelow;
    if (compact != m_compact) {
        m_compact = compact;
        applyCompact();
    }
}

void SettingsScreen::applyCompact() {
    setScreenPageCompact(m_column, m_title, m_compact);
    m_policy->setCompact(m_compact);
    // Compact: the save button over the full width.
    auto* saveLine = static_cast<QBoxLayout*>(m_saveRow->layout());
    // Item 0 is the button and item 1 the empty stretch, in the order the constructor added them.
    // The spare width goes to the button when compact and to the stretch otherwise.
    saveLine->setStretch(0, m_compact ? 1 : 0);
    saveLine->setStretch(1, m_compact ? 0 : 1);
    m_save->setExpand(m_compact);
}

void SettingsScreen::changeEvent(QEvent* event) {
    // Rewords this screen's own labels; the policy card handles the same event for its texts.
    if (event->type() == QEvent::LanguageChange) retranslate();
    QWidget::changeEvent(event);
}

}  // namespace vireo
