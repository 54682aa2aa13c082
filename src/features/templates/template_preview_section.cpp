#include "features/templates/template_preview_section.h"

#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>

#include "app/busy_controller.h"
#include "app/session_controller.h"
#include "core/network/api_exception.h"
#include "core/network/thermal_printer_client.h"
#include "core/services/app_logger.h"
#include "core/utils/unhandled.h"
#include "theme/theme.h"
#include "widgets/spinner.h"
#include "widgets/toast.h"
#include "widgets/vireo_badge.h"
#include "widgets/vireo_button.h"

namespace vireo {

namespace {

const QString kTag = QStringLiteral("TemplatesScreen");
constexpr int kChoiceMaxWidth = 260;
constexpr int kBoxMinHeight = 160;
constexpr auto kPrintTimeout = std::chrono::seconds(5);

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

}  // namespace

TemplatePreviewSection::TemplatePreviewSection(Services services, Source source, QWidget* parent)
    : QWidget(parent), m_services(std::move(services)), m_source(std::move(source)) {
    setObjectName(QStringLiteral("templatePreview"));
    if (m_services.makeWebview) m_webview = m_services.makeWebview();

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
    if (m_webview) {
        QWidget* view = m_webview->view();
        view->setParent(m_box);
        view->hide();
        m_boxLayout->addWidget(view);
    }
    layout->addWidget(m_box);

    m_print = new VireoButton(QString(), VireoButton::Variant::ghost, {}, this);
    m_print->setObjectName(QStringLiteral("previewPrint"));
    m_print->setAction([this] { spawn(printPreview(), QStringLiteral("TemplatesScreen.printPreview")); });
    layout->addWidget(m_print);
    layout->addStretch();

    setCompact(false);
    spawn(initWebview(), QStringLiteral("TemplatesScreen.initWebview"));
}

TemplatePreviewSection::~TemplatePreviewSection() {
    if (!m_webview) return;
    // The view belongs to the web view object, not to the box.
    if (QWidget* view = m_webview->view()) view->setParent(nullptr);
    m_webview->dispose();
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

QCoro::Task<void> TemplatePreviewSection::initWebview() {
    const QPointer<TemplatePreviewSection> alive(this);
    if (!m_webview || !m_webview->hasController()) {
        m_webviewError = QStringLiteral("no engine");
        redraw();
        co_return;
    }
    std::optional<QString> failure;
    try {
        co_await m_webview->initialize();
        if (!alive) co_return;
        m_webviewReady = true;
        redraw();
        // A render that ended before the engine was up is shown now.
        if (m_html) {
            co_await drawAnswer();
            if (alive) redraw();
        }
    } catch (const std::exception& e) {
        failure = QString::fromStdString(e.what());
    }
    if (!failure || !alive) co_return;
    m_drawFailed = m_webviewReady;  // it started, and then the draw failed
    m_webviewReady = false;
    m_webviewError = failure;
    redraw();
}

QCoro::Task<void> TemplatePreviewSection::drawAnswer() {
    // Without an engine the view draws the server's plain text instead of its page.
    if (m_webview->drawsText()) return m_webview->loadText(m_text, m_widthChars);
    return m_webview->loadHtml(wrapPreviewHtml(m_html.value_or(QString())));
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
        co_return;
    }
    const quint64 render = ++m_renderCount;
    m_loading = true;
    redraw();
    const QPointer<TemplatePreviewSection> alive(this);
    const TemplateDraft snapshot = m_source.draft();
    const std::optional<qint64> printerId = m_selectedPrinterId;
    std::optional<TemplatePreview> answer;
    std::optional<ApiException> refused;
    std::exception_ptr failure;
    try {
        answer = co_await m_services.session.repository()->previewTemplate(*templateId, printerId, snapshot);
    } catch (const ApiException& e) {
        refused = e;
    } catch (...) {
        failure = std::current_exception();
    }
    // Overlapping renders may be answered out of order: an older answer
    // must not replace what a newer render asked for.
    const bool newest = alive && render == m_renderCount;
    if (newest && answer) {
        m_html = answer->html;
        m_text = answer->text;
        m_widthChars = answer->widthChars;
        m_bytes = answer->bytesB64;
        m_error.reset();
        redraw();
        // After a draw that failed, the next render asks the engine again:
        // it starts a new renderer when the last one went away.
        if ((m_webviewReady || m_drawFailed) && m_webview) {
            std::optional<QString> drawFailure;
            try {
                co_await drawAnswer();
            } catch (const std::exception& e) {
                drawFailure = QString::fromStdString(e.what());
            }
            if (alive && drawFailure) {
                // The engine went away: the box says the preview is not
                // available, as when it could not start, until a draw works.
                m_webviewReady = false;
                m_webviewError = drawFailure;
                m_drawFailed = true;
            } else if (alive && m_drawFailed) {
                m_webviewReady = true;
                m_webviewError.reset();
                m_drawFailed = false;
            }
        }
    } else if (newest && refused) {
        // The last good page and bytes stay: the print button goes on working.
        m_error = refused->message();
    }
    if (alive && render == m_renderCount) {
        m_loading = false;
        redraw();
    }
    if (failure) std::rethrow_exception(failure);
}

QCoro::Task<void> TemplatePreviewSection::printPreview() {
    if (!m_bytes || !m_selectedPrinterId) co_return;
    const std::optional<HardwareConfig>& config = m_services.session.state().config;
    if (!config) co_return;
    const auto printer = std::find_if(config->printers.begin(), config->printers.end(),
                                      [this](const Printer& p) { return p.id == *m_selectedPrinterId; });
    if (printer == config->printers.end()) co_return;
    const Printer target = *printer;
    const QString bytes = *m_bytes;
    const QString templateName = m_source.draft().name;
    const QPointer<TemplatePreviewSection> alive(this);
    AppLogger& logger = m_services.logger;
    m_printing = true;
    redraw();
    const ThermalPrinterClient client(kPrintTimeout, kPrintTimeout);
    PhysicalWriteResult result;
    std::exception_ptr failure;
    try {
        result = co_await m_services.busy.busy(client.writeRaw(bytes, 1, target.host, target.port));
    } catch (...) {
        failure = std::current_exception();
    }
    if (alive) {
        m_printing = false;
        redraw();
    }
    if (failure) std::rethrow_exception(failure);
    if (!alive) co_return;
    const QString outcome = jobResultStatusName(result.outcome);
    logger.info(kTag, QStringLiteral("prueba de plantilla \"%1\" enviada a \"%2\": %3")
                          .arg(templateName, target.name, outcome));
    if (result.outcome == PhysicalWriteOutcome::sent) {
        showVireoToast(this, tr("Prueba enviada a %1").arg(target.name), VireoToastType::success);
    } else {
        showVireoToast(this, tr("No se pudo confirmar el envío a %1 (%2)").arg(target.name, outcome),
                       VireoToastType::error);
    }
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
