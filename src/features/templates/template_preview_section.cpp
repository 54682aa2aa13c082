#include "features/templates/template_preview_section.h"

#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QStandardItemModel>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>

#include "app/busy_controller.h"
#include "app/session_controller.h"
#include "core/network/api_exception.h"
#include "app/direct_printer.h"
#include "core/network/thermal_printer_client.h"
#include "core/services/app_logger.h"
#include "core/network/hardware_repository.h"
#include "core/utils/finish_for.h"
#include "core/utils/unhandled.h"
#include "theme/theme.h"
#include "widgets/spinner.h"
#include "widgets/toast.h"
#include "widgets/vireo_badge.h"
#include "widgets/vireo_button.h"
#include "widgets/wheel_guard.h"

namespace vireo {

// The server's answer to one render, or its refusal.
struct PreviewFetch {
    std::optional<TemplatePreview> answer;
    std::optional<QString> refusal;
};

namespace {

const QString kTag = QStringLiteral("TemplatesScreen");
constexpr int kChoiceMaxWidth = 260;
constexpr int kBoxMinHeight = 160;

int paperMm(TemplateMedia media) {
    switch (media) {
        case TemplateMedia::thermal50:
            return 50;
        case TemplateMedia::thermal58:
            return 58;
        case TemplateMedia::thermal80:
            break;
    }
    return 80;
}

QCoro::Task<PreviewFetch> fetchPreview(SessionController& session, qint64 templateId, std::optional<qint64> printerId,
                                       TemplateDraft snapshot) {
    const std::shared_ptr<HardwareRepository> repository = session.repository();
    PreviewFetch fetch;
    try {
        fetch.answer = co_await repository->previewTemplate(templateId, printerId, std::move(snapshot));
    } catch (const ApiException& e) {
        fetch.refusal = e.message();
    }
    co_return fetch;
}

}  // namespace

TemplatePreviewSection::TemplatePreviewSection(Services services, Source source, QWidget* parent)
    : QWidget(parent), m_services(std::move(services)), m_source(std::move(source)) {
    setObjectName(QStringLiteral("templatePreview"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);

    auto* header = new QWidget(this);
    m_header = new QBoxLayout(QBoxLayout::LeftToRight, header);
    m_header->setContentsMargins(0, 0, 0, 0);
    m_header->setSpacing(10);
    m_badge = new VireoBadge(QString(), colors::brandText, colors::brandTint, header);
    m_badge->setObjectName(QStringLiteral("previewBadge"));
    m_printer = new QComboBox(header);
    m_printer->setObjectName(QStringLiteral("previewPrinter"));
    m_printer->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_printer->setMinimumContentsLength(12);
    scrollPastUnlessFocused(m_printer);
    connect(m_printer, &QComboBox::activated, this, [this](int index) {
        const QVariant id = m_printer->itemData(index);
        choosePrinter(id.isValid() ? std::optional<qint64>(id.toLongLong()) : std::nullopt);
    });
    layout->addWidget(header);

    m_box = new QFrame(this);
    m_box->setObjectName(QStringLiteral("previewBox"));
    setKitRole(m_box, "previewBox");
    m_box->setMinimumHeight(kBoxMinHeight);
    m_boxLayout = new QVBoxLayout(m_box);
    m_boxLayout->setContentsMargins(0, 0, 0, 0);
    m_spinner = new Spinner(28, m_box);
    m_boxLayout->addWidget(m_spinner, 0, Qt::AlignCenter);
    m_message = new QLabel(m_box);
    m_message->setObjectName(QStringLiteral("previewMessage"));
    m_message->setWordWrap(true);
    m_message->setAlignment(Qt::AlignCenter);
    setKitRole(m_message, "cardNote");
    m_boxLayout->addWidget(m_message);
    layout->addWidget(m_box);

    m_print = new VireoButton(QString(), VireoButton::Variant::ghost, {}, this);
    m_print->setObjectName(QStringLiteral("previewPrint"));
    m_print->setAction([this] { spawn(printPreview(), QStringLiteral("TemplatesScreen.printPreview")); });
    layout->addWidget(m_print);
    layout->addStretch();

    m_typingPause = new QTimer(this);
    m_typingPause->setSingleShot(true);
    m_typingPause->setInterval(m_services.typingPause);
    connect(m_typingPause, &QTimer::timeout, this,
            [this] { spawn(loadPreview(), QStringLiteral("TemplatesScreen.loadPreview")); });
    setCompact(false);
}

TemplatePreviewSection::~TemplatePreviewSection() {
    stopEngine();
}

void TemplatePreviewSection::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    startEngine();
}

void TemplatePreviewSection::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // The engine's memory is not kept while nobody sees the preview.
    stopEngine();
}

void TemplatePreviewSection::startEngine() {
    if (m_webview) return;
    if (m_services.makeWebview) m_webview = m_services.makeWebview();
    const quint64 run = ++m_engineRun;
    if (!m_webview || !m_webview->hasController()) {
        m_webviewError = QStringLiteral("no engine");
        redraw();
        return;
    }
    QWidget* view = m_webview->view();
    view->setParent(m_box);
    view->hide();
    m_boxLayout->addWidget(view);
    m_webviewError.reset();
    m_drawFailed = false;
    spawn(finishFor(this, failureOf(m_webview->initialize()),
                    [this, run](const std::optional<QString>& failure) { return engineStarted(run, failure); }),
          QStringLiteral("TemplatesScreen.initWebview"));
}

void TemplatePreviewSection::stopEngine() {
    ++m_engineRun;  // what the engine still had under way is of no interest now
    m_webviewReady = false;
    if (!m_webview) return;
    // The view belongs to the web view object, not to the box.
    if (QWidget* view = m_webview->view()) {
        m_boxLayout->removeWidget(view);
        view->setParent(nullptr);
    }
    m_webview->dispose();
    m_webview.reset();
}

QCoro::Task<void> TemplatePreviewSection::engineStarted(quint64 run, const std::optional<QString>& failure) {
    if (run != m_engineRun) return nothingToWaitFor();
    if (failure) {
        m_webviewError = failure;
        redraw();
        return nothingToWaitFor();
    }
    m_webviewReady = true;
    redraw();
    // A render that ended before the engine was up is shown now.
    if (!m_html) return nothingToWaitFor();
    return finishFor(this, failureOf(drawAnswer()), [this, run](const std::optional<QString>& drawFailure) {
        drawn(run, drawFailure);
        redraw();
    });
}

void TemplatePreviewSection::drawn(quint64 run, const std::optional<QString>& failure) {
    if (run != m_engineRun) return;
    if (failure) {
        // The engine went away: the box says the preview is not available,
        // as when it could not start, until a draw works.
        m_webviewReady = false;
        m_webviewError = failure;
        m_drawFailed = true;
    } else if (m_drawFailed) {
        m_webviewReady = true;
        m_webviewError.reset();
        m_drawFailed = false;
    }
}

QString TemplatePreviewSection::wrapPreviewHtml(const QString& fragment) {
    return QStringLiteral(
               "<!doctype html>\n<html>\n<head><meta charset=\"utf-8\"></head>\n"
               "<body style=\"margin:0;padding:20px;background:#f4f4f5;display:flex;justify-content:center;\">\n") +
           fragment + QStringLiteral("\n</body>\n</html>\n");
}

int TemplatePreviewSection::previewBoxHeight(int windowHeight) {
    return std::clamp(windowHeight - 300, 360, 900);
}

QCoro::Task<void> TemplatePreviewSection::drawAnswer() {
    // Without an engine the view draws the server's plain text instead of its page.
    return m_webview->loadPage(wrapPreviewHtml(m_html.value_or(QString())), m_text, m_widthChars);
}

QString TemplatePreviewSection::unavailableText() const {
#ifdef Q_OS_WIN
    if (m_webview && m_webview->hasController()) {
        return tr("Vista previa no disponible: falta el runtime WebView2 de Windows. Suele venir ya instalado con "
                  "Windows 10/11; si no, se instala junto con Microsoft Edge.");
    }
#endif
    // Elsewhere the engine is ours: the operator can do nothing about it, and
    // a Windows runtime would mean nothing here.
    return tr("Vista previa no disponible todavía en este dispositivo. Guardar la plantilla y probar la impresión "
              "sí funcionan.");
}

QCoro::Task<void> TemplatePreviewSection::loadPreview() {
    const std::optional<qint64> templateId = m_source.templateId();
    if (!templateId) {
        m_html.reset();
        m_text.clear();
        m_widthChars.reset();
        m_bytes.reset();
        m_error.reset();
        redraw();
        return nothingToWaitFor();
    }
    m_typingPause->stop();  // this render covers what was typed
    const quint64 render = ++m_renderCount;
    m_loading = true;
    redraw();
    const TemplateDraft snapshot = m_source.draft();
    const std::optional<qint64> printerId = m_selectedPrinterId;
    return finishFor(
        this, fetchPreview(m_services.session, *templateId, printerId, snapshot),
        [this, render, snapshot, printerId](const PreviewFetch& fetch) {
            if (fetch.answer && render == m_renderCount) {
                m_renderedDraft = snapshot;
                m_renderedPrinterId = printerId;
            }
            return rendered(render, fetch);
        },
        [this, render] { endRender(render); });
}

void TemplatePreviewSection::renderAfterPause() {
    m_typingPause->start();
}

bool TemplatePreviewSection::renderIsCurrent() const {
    return m_bytes && m_renderedDraft && *m_renderedDraft == m_source.draft() &&
           m_renderedPrinterId == m_selectedPrinterId;
}

QCoro::Task<void> TemplatePreviewSection::rendered(quint64 render, const PreviewFetch& fetch) {
    // Overlapping renders may be answered out of order: an older answer
    // must not replace what a newer render asked for.
    if (render != m_renderCount) return nothingToWaitFor();
    if (fetch.refusal) {
        // The last good page and bytes stay: the print button goes on working.
        m_error = fetch.refusal;
    } else if (fetch.answer) {
        m_html = fetch.answer->html;
        m_text = fetch.answer->text;
        m_widthChars = fetch.answer->widthChars;
        m_bytes = fetch.answer->bytesB64;
        m_error.reset();
        redraw();
        // After a draw that failed, the next render asks the engine again:
        // it starts a new renderer when the last one went away.
        if ((m_webviewReady || m_drawFailed) && m_webview) {
            const quint64 run = m_engineRun;
            return finishFor(this, failureOf(drawAnswer()),
                             [this, render, run](const std::optional<QString>& drawFailure) {
                                 drawn(run, drawFailure);
                                 endRender(render);
                             });
        }
    }
    endRender(render);
    return nothingToWaitFor();
}

void TemplatePreviewSection::endRender(quint64 render) {
    if (render != m_renderCount) return;
    m_loading = false;
    redraw();
}

QCoro::Task<void> TemplatePreviewSection::printPreview() {
    if (!m_bytes || !m_selectedPrinterId || m_printing) return nothingToWaitFor();
    if (renderIsCurrent()) return printRendered();
    // Typed since the last render: the page printed is the one about to be shown.
    return finishFor(this, loadPreview(), [this]() -> QCoro::Task<void> {
        if (renderIsCurrent()) return printRendered();
        showVireoToast(this, tr("No se imprimió la prueba: la vista previa no se pudo poner al día."),
                       VireoToastType::error);
        return nothingToWaitFor();
    });
}

QCoro::Task<void> TemplatePreviewSection::printRendered() {
    if (!m_bytes || !m_selectedPrinterId || m_printing) return nothingToWaitFor();
    const std::optional<HardwareConfig>& config = m_services.session.state().config;
    if (!config) return nothingToWaitFor();
    const auto printer = std::find_if(config->printers.begin(), config->printers.end(),
                                      [this](const Printer& p) { return p.id == *m_selectedPrinterId; });
    if (printer == config->printers.end()) return nothingToWaitFor();
    const Printer target = *printer;
    const QString templateName = m_source.draft().name;
    m_printing = true;
    redraw();
    const auto printed = [this, target](const PhysicalWriteResult& result) {
        m_printing = false;
        redraw();
        const QString outcome = jobResultStatusName(result.outcome);
        if (result.outcome == PhysicalWriteOutcome::sent) {
            showVireoToast(this, tr("Prueba enviada a %1").arg(target.name), VireoToastType::success);
        } else {
            showVireoToast(this, tr("No se pudo confirmar el envío a %1 (%2)").arg(target.name, outcome),
                           VireoToastType::error);
        }
    };
    return finishFor(this,
                     m_services.busy.busy(m_services.printer.print(
                         target, *m_bytes, kTag, QStringLiteral("prueba de plantilla \"%1\"").arg(templateName))),
                     printed,
                     [this] {
                         m_printing = false;
                         redraw();
                     });
}

QList<Printer> TemplatePreviewSection::activePrinters() const {
    QList<Printer> active;
    const std::optional<HardwareConfig>& config = m_services.session.state().config;
    if (!config) return active;
    for (const Printer& printer : config->printers) {
        if (printer.active) active.append(printer);
    }
    return active;
}

void TemplatePreviewSection::defaultPrinter() {
    if (m_printerDefaulted) return;
    const QList<Printer> active = activePrinters();
    if (active.isEmpty()) return;
    m_selectedPrinterId = active.first().id;
    m_printerDefaulted = true;
}

void TemplatePreviewSection::choosePrinter(std::optional<qint64> printerId) {
    m_selectedPrinterId = printerId;
    redraw();
    spawn(loadPreview(), QStringLiteral("TemplatesScreen.loadPreview"));
}

void TemplatePreviewSection::rebuildPrinterChoice() {
    const QList<Printer> active = activePrinters();
    if (m_choiceBuilt && active == m_choicePrinters && m_selectedPrinterId == m_choiceSelected) return;
    m_choiceBuilt = true;
    m_choicePrinters = active;
    m_choiceSelected = m_selectedPrinterId;
    const QSignalBlocker quiet(m_printer);
    m_printer->clear();
    m_printer->addItem(tr("Ninguna (ancho de la plantilla)"));
    const QFontMetrics metrics(m_printer->font());
    int selectedIndex = 0;
    for (const Printer& printer : active) {
        m_printer->addItem(metrics.elidedText(printer.name, Qt::ElideRight, kChoiceMaxWidth - 50), printer.id);
        if (m_selectedPrinterId == printer.id) selectedIndex = m_printer->count() - 1;
    }
    if (m_selectedPrinterId && selectedIndex == 0) {
        // The chosen printer was switched off or removed meanwhile: renders
        // still name it, so the list says which one rather than "none".
        QString name = tr("Impresora #%1").arg(*m_selectedPrinterId);
        if (const auto& config = m_services.session.state().config) {
            for (const Printer& printer : config->printers) {
                if (printer.id == *m_selectedPrinterId) name = printer.name;
            }
        }
        m_printer->addItem(metrics.elidedText(name, Qt::ElideRight, kChoiceMaxWidth - 50), *m_selectedPrinterId);
        selectedIndex = m_printer->count() - 1;
        if (auto* model = qobject_cast<QStandardItemModel*>(m_printer->model())) {
            model->item(selectedIndex)->setEnabled(false);
        }
    }
    m_printer->setCurrentIndex(selectedIndex);
}

void TemplatePreviewSection::redraw() {
    const TemplateDraft draft = m_source.draft();
    m_badge->setText(tr("Vista previa · ") + QStringLiteral("%1 mm").arg(paperMm(draft.media)));  // l10n: a measure
    const bool anyActive = !activePrinters().isEmpty();
    m_printer->setVisible(anyActive);
    if (anyActive) rebuildPrinterChoice();
    showBody();
    m_print->setVisible(m_bytes.has_value());
    m_print->setText(m_printing ? tr("Enviando…") : tr("Imprimir prueba"));
    m_print->setEnabled(!m_printing && m_selectedPrinterId.has_value());
}

void TemplatePreviewSection::showBody() {
    enum class Body { spinner, message, view };
    Body body = Body::spinner;
    QColor color = colors::textSecondary;
    if (m_loading) {
        body = Body::spinner;
    } else if (m_error) {
        body = Body::message;
        color = colors::danger;
        m_message->setText(tr("No se pudo generar la vista previa: ") + *m_error);
    } else if (!m_source.templateId()) {
        body = Body::message;
        m_message->setText(tr("Guarda la plantilla para ver la vista previa real, generada por el TPV."));
    } else if (m_webviewError) {
        body = Body::message;
        m_message->setText(unavailableText());
    } else if (!m_webviewReady || !m_html) {
        body = Body::spinner;
    } else {
        body = Body::view;
    }
    m_spinner->setVisible(body == Body::spinner);
    m_message->setVisible(body == Body::message);
    typography::body(13.5, 400, color).applyTo(m_message);
    if (!m_webview) return;
    QWidget* view = m_webview->view();
    view->setVisible(body == Body::view);
    if (body == Body::view) view->setFixedHeight(previewBoxHeight(window()->height()));
}

QString TemplatePreviewSection::shownBody() const {
    if (m_spinner->isVisibleTo(m_box)) return QStringLiteral("spinner");
    if (m_message->isVisibleTo(m_box)) return m_message->text();
    if (m_webview && m_webview->view()->isVisibleTo(m_box)) return QStringLiteral("view");
    return {};
}

void TemplatePreviewSection::setCompact(bool compact) {
    m_compact = compact;
    while (m_header->count() > 0) delete m_header->takeAt(0);
    m_header->setDirection(compact ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    m_header->addWidget(m_badge, 0, compact ? Qt::AlignLeft : Qt::AlignVCenter);
    if (!compact) m_header->addStretch();
    m_printer->setMaximumWidth(compact ? QWIDGETSIZE_MAX : kChoiceMaxWidth);
    m_header->addWidget(m_printer);
}

void TemplatePreviewSection::retranslate() {
    m_choiceBuilt = false;
    redraw();
}

void TemplatePreviewSection::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) retranslate();
    QWidget::changeEvent(event);
}

void TemplatePreviewSection::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    showBody();
}

}  // namespace vireo
