/*
 * Keeps an editable copy of the centre's ticket template in step with the configuration and writes
 * it back. Edits on the form go through applyChange into m_draft, and save sends a copy of it with
 * the etag the draft is based on. A changed configuration reaches followConfig, which may replace
 * the draft, except while m_saving is set: then saved settles the draft and the template id from
 * the result. m_activeTemplateId is the shared switch: while it is empty, a save creates a
 * template, the notice shows and edits ask for no preview.
 */
#include "features/templates/templates_screen.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

#include "app/busy_controller.h"
#include "app/session_controller.h"
#include "core/network/hardware_repository.h"
#include "core/utils/finish_for.h"
#include "core/utils/unhandled.h"
#include "features/common/config_write_notice.h"
#include "features/templates/template_form_card.h"
#include "features/templates/template_preview_section.h"
#include "theme/theme.h"
#include "widgets/screen_page.h"
#include "widgets/scroll_page.h"
#include "widgets/toast.h"

namespace vireo {

namespace {

constexpr QChar kInfoGlyph(0xE88E);  // info
constexpr int kFormStretch = 13;
constexpr int kPreviewStretch = 10;

const QString kTag = QStringLiteral("TemplatesScreen");

// The centre's ticket template in a configuration: its id and its values,
// or no id and the example a new centre starts from.
struct ActiveTemplate {
    std::optional<qint64> id;
    TemplateDraft draft = TemplateDraft::builtInExample();
};

// The first active ticket template wins. With ticket 3 inactive and tickets 5 and 8 active, in
// that order, the result is id 5; with no active ticket, the member defaults give no id and the
// example.
ActiveTemplate activeTemplateOf(const HardwareConfig& config) {
    for (const PrintTemplate& candidate : config.templates) {
        if (candidate.documentType == TemplateDocumentType::ticket && candidate.isActive) {
            return {candidate.id, TemplateDraft::fromTemplate(candidate)};
        }
    }
    return {};
}

// Sends the draft; `written` receives the template's id once the server
// answered (a system template is never changed: the server made the centre
// a copy, and later saves go to the copy).
QCoro::Task<void> sendTemplate(HardwareRepository& repository, std::optional<qint64> templateId, TemplateDraft draft,
                               QString etag, std::shared_ptr<std::optional<qint64>> written) {
    // The draft, etag and pointer are held by value because the coroutine outlives the call that
    // starts it; the repository must outlast the task. If template 4 is sent and the answer
    // carries 9, *written becomes 9 and the next save updates 9. A request that throws leaves
    // *written as it was.
    if (templateId) {
        const TemplateWrite answer = co_await repository.updateTemplate(*templateId, std::move(draft), std::move(etag));
        *written = answer.printTemplate.id;
    } else {
        const TemplateWrite answer = co_await repository.createTemplate(std::move(draft), std::move(etag));
        *written = answer.printTemplate.id;
    }
}

}  // namespace

// m_write is built from m_services, not from the moved-from parameter, so m_services has to stay
// declared before it in the class.
TemplatesScreen::TemplatesScreen(Services services, QWidget* parent)
    : QWidget(parent),
      m_services(std::move(services)),
      m_write(m_services.session, m_services.busy, m_services.logger, kTag) {
    const ScreenPage screenPage = buildScreenPage(this, QStringLiteral("templates"), 18);
    QWidget* page = screenPage.scroll->page();
    m_column = screenPage.column;
    m_title = screenPage.title;
    m_subtitle = screenPage.subtitle;

    m_notice = new QFrame(page);
    m_notice->setObjectName(QStringLiteral("templatesNotice"));
    setKitRole(m_notice, "warningBox");
    auto* notice = new QHBoxLayout(m_notice);
    notice->setContentsMargins(14, 12, 14, 12);
    notice->setSpacing(10);
    auto* icon = new QLabel(QString(kInfoGlyph), m_notice);
    icon->setFont(iconFont(20));
    QPalette iconColour = icon->palette();
    iconColour.setColor(QPalette::WindowText, colors::warning);
    icon->setPalette(iconColour);
    notice->addWidget(icon, 0, Qt::AlignTop);
    m_noticeText = new QLabel(m_notice);
    m_noticeText->setWordWrap(true);
    typography::body(13.5, 600, colors::warning).applyTo(m_noticeText);
    notice->addWidget(m_noticeText, 1);
    m_column->addWidget(m_notice);
    m_column->addSpacing(18);

    auto* panes = new QWidget(page);
    m_panes = new QBoxLayout(QBoxLayout::LeftToRight, panes);
    m_panes->setContentsMargins(0, 0, 0, 0);
    m_panes->setSpacing(20);
    m_form = new TemplateFormCard(panes);
    connect(m_form, &TemplateFormCard::changed, this, &TemplatesScreen::applyChange);
    connect(m_form, &TemplateFormCard::saveRequested, this,
            [this] { spawn(save(), QStringLiteral("TemplatesScreen.save")); });
    TemplatePreviewSection::Services previewServices{m_services.session, m_services.busy, m_services.logger,
                                                     m_services.printer, m_services.makeWebview,
                                                     m_services.typingPause};
    TemplatePreviewSection::Source source{[this] { return m_activeTemplateId; }, [this] { return draft(); }};
    m_preview = new TemplatePreviewSection(previewServices, source, panes);
    // Form first, preview second: setCompact addresses them by these positions.
    m_panes->addWidget(m_form, kFormStretch, Qt::AlignTop);
    m_panes->addWidget(m_preview, kPreviewStretch, Qt::AlignTop);
    m_column->addWidget(panes);
    m_column->addStretch();

    m_form->showDraft(draft(), true);
    connect(&m_services.session, &SessionController::configChanged, this, &TemplatesScreen::followConfig);
    m_compact = width() < kCompactBelow;
    setCompact(m_compact);
    retranslate();
    // The configuration may have arrived before the connection above was made, and that arrival
    // sends no further signal. This comes last because draw needs the notice and the preview to
    // exist.
    followConfig();
}

TemplatesScreen::~TemplatesScreen() = default;

// Until the draft holds something this is the example, so that the form has values to show. The
// reference may point into m_draft: copy it before a change or a wait, as setMedia and save do.
const TemplateDraft& TemplatesScreen::draft() const {
    static const TemplateDraft example = TemplateDraft::builtInExample();
    return m_draft.has() ? m_draft.value() : example;
}

void TemplatesScreen::followConfig() {
    const std::optional<HardwareConfig>& config = m_services.session.state().config;
    // Only a configuration says whether the centre has a template: looking
    // before it arrived would offer to create a second one. While a save
    // runs, its outcome decides what becomes of the draft.
    if (config && !m_saving) {
        const ActiveTemplate active = activeTemplateOf(*config);
        // When configChanged answers false, the form and the template id both stay as they are;
        // taking the new id alone could aim the held values at another template.
        if (m_draft.configChanged(active.draft, config->etag(), isVisible())) showFromServer(active.id);
    }
    draw();
}

void TemplatesScreen::showFromServer(std::optional<qint64> templateId) {
    m_activeTemplateId = templateId;
    m_form->showDraft(draft(), true);
    // After this drawing, so that the default printer is chosen first.
    if (m_activeTemplateId) {
        QTimer::singleShot(0, this, [this] { spawn(m_preview->loadPreview(), QStringLiteral("TemplatesScreen.loadPreview")); });
    }
}

void TemplatesScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    const std::optional<HardwareConfig>& config = m_services.session.state().config;
    if (!config) return;
    const ActiveTemplate active = activeTemplateOf(*config);
    // showFromServer has to precede draw, which reads the new template id for the notice. The
    // message comes last, once the form holds the server's values.
    if (m_draft.discardIfStale(active.draft, config->etag())) {
        showFromServer(active.id);
        draw();
        showDraftDiscarded(this);
    }
}

void TemplatesScreen::draw() {
    m_preview->defaultPrinter();
    m_notice->setVisible(!m_activeTemplateId);
    m_preview->redraw();
}

void TemplatesScreen::applyChange(const TemplateDraft& edited) {
    // A new width goes through setMedia because it reloads the preview at once instead of after
    // the pause. On this path only edited.media is used; the other values come from draft().
    if (edited.media != draft().media) {
        setMedia(edited.media);
        return;
    }
    m_draft.set(edited);
    m_form->showDraft(draft(), false);
    m_preview->redraw();
    // The preview follows what is typed, once typing pauses.
    if (m_activeTemplateId) m_preview->renderAfterPause();
}

void TemplatesScreen::setMedia(TemplateMedia media) {
    TemplateDraft changed = draft();
    changed.media = media;
    m_draft.set(std::move(changed));
    m_form->showDraft(draft(), false);
    m_preview->redraw();
    if (m_activeTemplateId) spawn(m_preview->loadPreview(), QStringLiteral("TemplatesScreen.loadPreview"));
}

// A plain function, not a coroutine: the checks and setSaving(true) take effect before it returns,
// so a second call meanwhile finds m_saving set and does nothing.
QCoro::Task<void> TemplatesScreen::save() {
    if (!m_services.session.state().config || !m_draft.has() || m_saving) return nothingToWaitFor();
    if (!m_form->validateAll()) return nothingToWaitFor();
    setSaving(true);
    // Copied, so that what is sent, named in the messages and kept afterwards is one set of
    // values, whatever happens to the draft during the request.
    const TemplateDraft values = draft();
    const std::optional<qint64> templateId = m_activeTemplateId;
    auto written = std::make_shared<std::optional<qint64>>();
    const ConfigWrite::Lines lines{QStringLiteral("plantilla \"%1\" guardada").arg(values.name),
                                   QStringLiteral("fallo al guardar plantilla \"%1\"").arg(values.name)};
    const auto write = [templateId, values, written](HardwareRepository& repository, QString etag) {
        return sendTemplate(repository, templateId, values, std::move(etag), written);
    };
    return finishFor(
        this, m_write.run(m_draft.baseEtag(), write, lines),
        [this, values, written](const ConfigWriteResult& result) -> QCoro::Task<void> {
            // *written is read here, after the write has ended; read when the lambda is made, it
            // would still be empty.
            return saved(result, values, *written);
        },
        [this] { setSaving(false); });
}

// Both references are read only before the return. Turned into a coroutine, this would need
// copies, since what they refer to may be gone after a wait.
QCoro::Task<void> TemplatesScreen::saved(const ConfigWriteResult& result, const TemplateDraft& values,
                                         std::optional<qint64> writtenId) {
    setSaving(false);
    showConfigWriteResult(this, result, tr("Plantilla \"%1\" guardada").arg(values.name), saveAgainConflictText());
    const std::optional<HardwareConfig>& config = m_services.session.state().config;
    if (!config) return nothingToWaitFor();
    if (result.outcome == ConfigWriteResult::Outcome::saved) {
        // What was stored is the draft's new starting point.
        m_draft.reset(values, config->etag());
        m_activeTemplateId = writtenId;
        draw();
        return m_preview->loadPreview();
    }
    if (result.outcome == ConfigWriteResult::Outcome::conflict) {
        // The operator's values stay, now against the fresh configuration:
        // saving again applies them knowingly.
        const ActiveTemplate active = activeTemplateOf(*config);
        m_draft.rebase(active.draft, config->etag());
        // The id is refreshed too. If the draft had none and a template 7 became active meanwhile,
        // the next save updates 7 instead of creating a second one.
        m_activeTemplateId = active.id;
        draw();
    }
    return nothingToWaitFor();
}

void TemplatesScreen::setSaving(bool saving) {
    m_saving = saving;
    m_form->setSaving(saving);
}

void TemplatesScreen::setCompact(bool compact) {
    m_compact = compact;
    setScreenPageCompact(m_column, m_title, compact);
    m_panes->setDirection(compact ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    // Side by side, the stretches share the width: 1170 pixels less the spacing of 20 leave 1150,
    // so the form gets 650 and the preview 500 where their size limits allow. Stacked, they would
    // share out the height instead, so they are cleared.
    m_panes->setStretch(0, compact ? 0 : kFormStretch);
    m_panes->setStretch(1, compact ? 0 : kPreviewStretch);
    m_form->setCompact(compact);
    m_preview->setCompact(compact);
}

void TemplatesScreen::retranslate() {
    m_title->setText(tr("Plantillas de ticket"));
    m_subtitle->setText(tr("Cabeceras y pies. El TPV arma el ticket final con esta plantilla."));
    m_noticeText->setText(tr("Todavía no hay una plantilla guardada. Completa los datos de abajo y toca \"Guardar "
                             "plantilla\" — sin esto el TPV no puede emitir tickets."));
}

void TemplatesScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const bool compact = width() < kCompactBelow;
    // Only crossing kCompactBelow rearranges the panes.
    if (compact != m_compact) setCompact(compact);
    // The web view's height follows the window's.
    m_preview->redraw();
}

void TemplatesScreen::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) retranslate();
    QWidget::changeEvent(event);
}

}  // namespace vireo
