#include "features/templates/templates_screen.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QResizeEvent>
#include <QTimer>
#include <QVBoxLayout>

#include "app/busy_controller.h"
#include "app/session_controller.h"
#include "core/network/api_exception.h"
#include "core/utils/unhandled.h"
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

QList<Printer> activeOf(const std::optional<HardwareConfig>& config) {
    QList<Printer> active;
    if (!config) return active;
    for (const Printer& printer : config->printers) {
        if (printer.active) active.append(printer);
    }
    return active;
}

}  // namespace

TemplatesScreen::TemplatesScreen(Services services, QWidget* parent)
    : QWidget(parent), m_services(std::move(services)) {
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
                                                     m_services.makeWebview};
    TemplatePreviewSection::Source source{[this] { return m_activeTemplateId; }, [this] { return m_draft; }};
    m_preview = new TemplatePreviewSection(previewServices, source, panes);
    m_panes->addWidget(m_form, kFormStretch, Qt::AlignTop);
    m_panes->addWidget(m_preview, kPreviewStretch, Qt::AlignTop);
    m_column->addWidget(panes);
    m_column->addStretch();

    m_form->showDraft(m_draft, true);
    connect(&m_services.session, &SessionController::stateChanged, this, &TemplatesScreen::onSessionChanged);
    m_compact = width() < kCompactBelow;
    setCompact(m_compact);
    retranslate();
    onSessionChanged();
}

TemplatesScreen::~TemplatesScreen() = default;

void TemplatesScreen::onSessionChanged() {
    const std::optional<HardwareConfig>& config = m_services.session.state().config;
    QList<PrintTemplate> templates = config ? config->templates : QList<PrintTemplate>{};
    QList<Printer> active = activeOf(config);
    if (m_observed && templates == m_shownTemplates && active == m_shownActivePrinters) return;
    m_observed = true;
    m_shownTemplates = std::move(templates);
    m_shownActivePrinters = std::move(active);
    draw();
}

void TemplatesScreen::draw() {
    // Only a configuration says whether the centre has a template: looking
    // before it arrived would offer to create a second one.
    if (m_services.session.state().config) syncFromActiveTemplate(m_shownTemplates);
    m_preview->defaultPrinter();
    m_notice->setVisible(!m_activeTemplateId);
    m_preview->redraw();
}

void TemplatesScreen::syncFromActiveTemplate(const QList<PrintTemplate>& templates) {
    if (m_synced) return;
    m_synced = true;
    for (const PrintTemplate& candidate : templates) {
        if (candidate.documentType != TemplateDocumentType::ticket || !candidate.isActive) continue;
        m_activeTemplateId = candidate.id;
        m_draft = TemplateDraft::fromTemplate(candidate);
        m_form->showDraft(m_draft, true);
        // After this drawing, so that the default printer is chosen first.
        QTimer::singleShot(0, this, [this] { spawn(m_preview->loadPreview(), QStringLiteral("TemplatesScreen.loadPreview")); });
        return;
    }
}

void TemplatesScreen::applyChange(const TemplateDraftChanges& changes) {
    if (changes.media) {
        setMedia(*changes.media);
        return;
    }
    m_draft = m_draft.copyWith(changes);
    m_form->showDraft(m_draft, false);
    m_preview->redraw();
}

void TemplatesScreen::setMedia(TemplateMedia media) {
    m_draft = m_draft.copyWith({.media = media});
    m_form->showDraft(m_draft, false);
    m_preview->redraw();
    if (m_activeTemplateId) spawn(m_preview->loadPreview(), QStringLiteral("TemplatesScreen.loadPreview"));
}

QCoro::Task<void> TemplatesScreen::save() {
    const QPointer<TemplatesScreen> alive(this);
    const std::optional<HardwareConfig> config = m_services.session.state().config;
    if (!config) co_return;
    if (!m_form->validateAll()) co_return;
    setSaving(true);
    const QString name = m_draft.name;
    SessionController& session = m_services.session;
    std::optional<ApiException> refused;
    std::exception_ptr failure;
    try {
        co_await m_services.busy.busy(writeAndRefresh(config->etag()));
    } catch (const ApiException& e) {
        refused = e;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        if (alive) setSaving(false);
        std::rethrow_exception(failure);
    }
    if (refused && refused->isGenerationConflict()) {
        // The form keeps the operator's values; the next save goes against
        // the reloaded configuration.
        co_await session.reloadConfig();
    }
    if (!alive) co_return;
    if (refused) {
        showVireoToast(this, refused->message(), VireoToastType::error);
    } else {
        showVireoToast(this, tr("Plantilla \"%1\" guardada").arg(name), VireoToastType::success);
    }
    setSaving(false);
}

QCoro::Task<void> TemplatesScreen::writeAndRefresh(QString etag) {
    const QPointer<TemplatesScreen> alive(this);
    SessionController& session = m_services.session;
    const TemplateDraft draft = m_draft;
    const std::optional<qint64> templateId = m_activeTemplateId;
    if (templateId) {
        const TemplateWrite written = co_await session.repository()->updateTemplate(*templateId, draft, etag);
        // A system template is never changed: the server made the centre a
        // copy, and later saves go to the copy.
        if (alive && written.duplicatedFromSystem) m_activeTemplateId = written.printTemplate.id;
    } else {
        const TemplateWrite written = co_await session.repository()->createTemplate(draft, etag);
        if (alive) m_activeTemplateId = written.printTemplate.id;
    }
    co_await session.reloadConfig();
    if (!alive) co_return;
    draw();
    co_await m_preview->loadPreview();
}

void TemplatesScreen::setSaving(bool saving) {
    m_saving = saving;
    m_form->setSaving(saving);
}

void TemplatesScreen::setCompact(bool compact) {
    m_compact = compact;
    const int side = compact ? 16 : 44;
    m_column->setContentsMargins(side, compact ? 18 : 36, side, 28);
    m_panes->setDirection(compact ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    m_panes->setStretch(0, compact ? 0 : kFormStretch);
    m_panes->setStretch(1, compact ? 0 : kPreviewStretch);
    m_form->setCompact(compact);
    m_preview->setCompact(compact);
    typography::heading(compact ? 21 : 25).applyTo(m_title);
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
    if (compact != m_compact) setCompact(compact);
    // The web view's height follows the window's.
    m_preview->redraw();
}

void TemplatesScreen::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) retranslate();
    QWidget::changeEvent(event);
}

}  // namespace vireo
