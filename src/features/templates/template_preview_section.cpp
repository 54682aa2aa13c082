/*
 * Has the server render the edited draft, shows the answer in a web view that exists only between
 * show and hide, and prints the returned bytes. A render runs from loadPreview through
 * fetchPreview to rendered, which draws the page; when the answer came before the engine was up,
 * engineStarted draws it from the state. Changes to m_state go through change, which redraws the
 * widgets, except in startEngine and stopEngine, which also set it without drawing. Renders and
 * engine starts each carry a number, so that a completion arriving late can be told from the
 * current one.
 */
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
    // fetchPreview fills one of the two: the answer on success, or the refusal when the call
    // throws ApiException.
    std::optional<TemplatePreview> answer;
    std::optional<QString> refusal;
};

namespace {

const QString kTag = QStringLiteral("TemplatesScreen");
constexpr int kChoiceMaxWidth = 260;
constexpr int kBoxMinHeight = 160;

// Supplies the badge's millimetres. thermal80 leaves the switch and shares the final return, so a
// value outside the enum also reads as 80.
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
    // Held by the coroutine itself, so the repository outlives the wait even if the session
    // replaces its own meanwhile.
    const std::shared_ptr<HardwareRepository> repository = session.repository();
    PreviewFetch fetch;
    try {
        fetch.answer = co_await repository->previewTemplate(templateId, printerId, std::move(snapshot));
    } catch (const ApiException& e) {
        // Only ApiException becomes text for the preview box; another exception leaves this
        // coroutine and reaches whoever awaits it.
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

    // The badge and the printer list are children of this widget from the start, but they enter
    // its layout only in setCompact, which the constructor calls last.
    auto* header = new QWidget(this);
    m_header = new QBoxLayout(QBoxLayout::LeftToRight, header);
    m_header->setContentsMargins(0, 0, 0, 0);
    m_header->setSpacing(10);
    m_badge = new VireoBadge(QString(), colors::brandText, colors::brandTint, header);
    m_badge->setObjectName(QStringLiteral("previewBadge"));
    m_printer = new QComboBox(header);
    m_printer->setObjectName(QStringLiteral("previewPrinter"));
    // Keeps the list's width independent of its longest entry, so a long printer name cannot
    // stretch the header.
    m_printer->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_printer->setMinimumContentsLength(12);
    scrollPastUnlessFocused(m_printer);
    // activated fires for the operator's own choice and not for setCurrentIndex, so refilling the
    // list starts no render. The "Ninguna" entry carries no data: its invalid QVariant becomes an
    // absent printer id.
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

    // Each start of this single-shot timer begins the wait again. With a pause of 600 ms, changes
    // at 0 and 400 ms lead to one render, at 1000 ms.
    m_typingPause = new QTimer(this);
    m_typingPause->setSingleShot(true);
    m_typingPause->setInterval(m_services.typingPause);
    connect(m_typingPause, &QTimer::timeout, this,
            [this] { spawn(loadPreview(), QStringLiteral("TemplatesScreen.loadPreview")); });
    // Places the badge and the printer list in the still empty header layout.
    setCompact(false);
}

// Runs before QWidget deletes the child widgets, so the view can still be taken out of the box and
// is not deleted as the box's child.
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
    // A view object that is already there is kept, including one without a controller; stopEngine
    // has to clear it before another is made.
    if (m_webview) return;
    // An empty factory is allowed and counts as having no engine; calling an empty std::function
    // would throw.
    if (m_services.makeWebview) m_webview = m_services.makeWebview();
    if (!m_webview || !m_webview->hasController()) {
        change(m_state.webviewStarting(false));
        return;
    }
    QWidget* view = m_webview->view();
    view->setParent(m_box);
    // Hidden explicitly before it joins the layout, because Qt shows a widget added to a visible
    // parent's layout unless it was hidden. drawBody shows it once the page is what the box should
    // hold.
    view->hide();
    m_boxLayout->addWidget(view);
    // Drawn once the engine answers: until then the box keeps what it showed.
    m_state = m_state.webviewStarting(true);
    // Read after webviewStarting, so that it is the number of this start. engineStarted compares
    // it and ignores the result of a start that is no longer the current one.
    const quint64 run = m_state.webviewRun;
    spawn(finishFor(this, failureOf(m_webview->initialize()),
                    [this, run](const std::optional<QString>& failure) { return engineStarted(run, failure); }),
          QStringLiteral("TemplatesScreen.initWebview"));
}

void TemplatePreviewSection::stopEngine() {
    // What the engine still had under way is of no interest now. Nothing is
    // drawn: nobody sees the section, and the next show draws it.
    m_state = m_state.webviewStopped();
    if (!m_webview) return;
    // The view belongs to the web view object, not to the box.
    if (QWidget* view = m_webview->view()) {
        m_boxLayout->removeWidget(view);
        view->setParent(nullptr);
    }
    m_webview->dispose();
    // Comes last, after the view has left the box and the engine has been disposed of. The empty
    // pointer is also what lets the next showEvent create a new engine, since startEngine returns
    // early while it is set.
    m_webview.reset();
}

QCoro::Task<void> TemplatePreviewSection::engineStarted(quint64 run, const std::optional<QString>& failure) {
    if (run != m_state.webviewRun) return nothingToWaitFor();
    if (failure) {
        change(m_state.webviewFailed(run, *failure));
        return nothingToWaitFor();
    }
    change(m_state.webviewReady(run));
    // A render that ended before the engine was up is shown now.
    if (!m_state.html) return nothingToWaitFor();
    // The run number goes along once more, because the section may be hidden, or hidden and shown
    // again, while the page is being drawn.
    return finishFor(this, failureOf(drawAnswer()), [this, run](const std::optional<QString>& drawFailure) {
        change(m_state.drawEnded(run, drawFailure));
    });
}

QString TemplatePreviewSection::wrapPreviewHtml(const QString& fragment) {
    return QStringLiteral(
               "<!doctype html>\n<html>\n<head><meta charset=\"utf-8\"></head>\n"
               "<body style=\"margin:0;padding:20px;background:#f4f4f5;display:flex;justify-content:center;\">\n") +
           fragment + QStringLiteral("\n</body>\n</html>\n");
}

// Leaves 300 pixels of the window to the rest of the screen, within limits: a window of 900 gives
// 600, one of 600 gives 360 instead of 300, and one of 1400 gives 900 instead of 1100.
int TemplatePreviewSection::previewBoxHeight(int windowHeight) {
    return std::clamp(windowHeight - 300, 360, 900);
}

// Needs m_webview to be set. Page and text are both handed over and loadPage picks the one the
// view can draw; an absent html gives a page with an empty body.
QCoro::Task<void> TemplatePreviewSection::drawAnswer() {
    // Without an engine the view draws the server's plain text instead of its page.
    return m_webview->loadPage(wrapPreviewHtml(m_state.html.value_or(QString())), m_state.text, m_state.widthChars);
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
    // A template not yet saved has no id to render by, so no request is sent and the state is
    // cleared instead.
    if (!templateId) {
        change(m_state.templateCleared());
        return nothingToWaitFor();
    }
    m_typingPause->stop();  // this render covers what was typed
    // Must come before newestRender is read: the number captured below has to be this render's
    // own.
    change(m_state.renderStarted());
    const quint64 render = m_state.newestRender;
    // A copy of the form at this moment. The same values go to the server and are later stored
    // with the answer, so typing during the wait cannot pass for something already rendered.
    const TemplateDraft snapshot = m_source.draft();
    const std::optional<qint64> printerId = m_state.selectedPrinterId;
    return finishFor(
        this, fetchPreview(m_services.session, *templateId, printerId, snapshot),
        [this, render, snapshot, printerId](const PreviewFetch& fetch) {
            return rendered(render, fetch, snapshot, printerId);
        },
        [this, render] { change(m_state.renderEnded(render)); });
}

// Starting a running timer restarts it, so a call during the pause postpones the render instead of
// adding a second one.
void TemplatePreviewSection::renderAfterPause() {
    m_typingPause->start();
}

QCoro::Task<void> TemplatePreviewSection::rendered(quint64 render, const PreviewFetch& fetch,
                                                   const TemplateDraft& draft, std::optional<qint64> printerId) {
    // Only the newest render's answer counts (see PreviewSectionState).
    if (render != m_state.newestRender) return nothingToWaitFor();
    // A refusal belongs to the newest render here. If renders 4 and 5 overlap and newestRender is
    // 5, the answer to 4 has already returned above, whether it was a page or a refusal.
    if (fetch.refusal) {
        change(m_state.renderFailed(render, *fetch.refusal));
        return nothingToWaitFor();
    }
    if (!fetch.answer) {
        change(m_state.renderEnded(render));
        return nothingToWaitFor();
    }
    // The draft and the printer are stored beside the answer, so that renderIsCurrent can later
    // tell whether the form still matches what was rendered.
    change(m_state.renderSucceeded(render, *fetch.answer, draft, printerId));
    // After a draw that failed, the next render asks the engine again: it
    // starts a new renderer when the last one went away. The render ends
    // once its page is drawn.
    if (m_state.drawsAnswers() && m_webview) {
        // Two numbers travel with the draw: run names the engine that draws, render the request
        // being answered. Either may be outdated by the time the page is done.
        const quint64 run = m_state.webviewRun;
        return finishFor(this, failureOf(drawAnswer()), [this, render, run](const std::optional<QString>& drawFailure) {
            // Both steps are chained into one new state, so the widgets are redrawn once.
            change(m_state.drawEnded(run, drawFailure).renderEnded(render));
        });
    }
    // No drawing follows in this case, so the render ends as soon as its answer is stored.
    change(m_state.renderEnded(render));
    return nothingToWaitFor();
}

QCoro::Task<void> TemplatePreviewSection::printPreview() {
    // Without an earlier render's bytes, without a chosen printer, or while a test page is being
    // sent, the call does nothing.
    if (!m_state.bytes || !m_state.selectedPrinterId || m_state.printing) return nothingToWaitFor();
    if (m_state.renderIsCurrent(m_source.draft())) return printRendered();
    // Typed since the last render: the page printed is the one about to be shown.
    return finishFor(this, loadPreview(), [this]() -> QCoro::Task<void> {
        // Asked again because the new render may have been refused, or the operator may have typed
        // more while it ran. In both cases nothing is printed and the toast says so.
        if (m_state.renderIsCurrent(m_source.draft())) return printRendered();
        showVireoToast(this, tr("No se imprimió la prueba: la vista previa no se pudo poner al día."),
                       VireoToastType::error);
        return nothingToWaitFor();
    });
}

QCoro::Task<void> TemplatePreviewSection::printRendered() {
    // Repeated from printPreview because a render may have run in between, and the state can have
    // changed during that wait.
    if (!m_state.bytes || !m_state.selectedPrinterId || m_state.printing) return nothingToWaitFor();
    const std::optional<HardwareConfig>& config = m_services.session.state().config;
    if (!config) return nothingToWaitFor();
    const qint64 printerId = *m_state.selectedPrinterId;
    const auto printer = std::find_if(config->printers.begin(), config->printers.end(),
                                      [printerId](const Printer& p) { return p.id == printerId; });
    // The choice is only an id, so the printer is looked up in the present configuration; one that
    // has been removed from it gets nothing.
    if (printer == config->printers.end()) return nothingToWaitFor();
    // The printer, name and bytes are copied before the send, because the configuration and the
    // state may be replaced while it is under way.
    const Printer target = *printer;
    const QString templateName = m_source.draft().name;
    const QString bytes = *m_state.bytes;
    // Set before the send starts, so that a second press meets the printing check above.
    change(m_state.printStarted());
    const auto printed = [this, target](const PhysicalWriteResult& result) {
        change(m_state.printEnded());
        const QString outcome = jobResultStatusName(result.outcome);
        // Only a confirmed send counts as success. Other outcomes are worded as unconfirmed, with
        // the outcome's name, because paper may have come out all the same.
        if (result.outcome == PhysicalWriteOutcome::sent) {
            showVireoToast(this, tr("Prueba enviada a %1").arg(target.name), VireoToastType::success);
        } else {
            showVireoToast(this, tr("No se pudo confirmar el envío a %1 (%2)").arg(target.name, outcome),
                           VireoToastType::error);
        }
    };
    return finishFor(this,
                     m_services.busy.busy(m_services.printer.print(
                         target, bytes, kTag, QStringLiteral("prueba de plantilla \"%1\"").arg(templateName))),
                     printed, [this] { change(m_state.printEnded()); });
}

// Keeps the configuration's order, which decides the default printer, and is empty while no
// configuration is loaded.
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
    if (m_state.printerDefaulted) return;
    const QList<Printer> active = activePrinters();
    // Returns without touching the state, so a later call can still choose once an active printer
    // exists.
    if (active.isEmpty()) return;
    change(m_state.defaultPrinterChosen(active.first().id));
}

// Renders at once, without the typing pause. The choice is stored first because loadPreview reads
// the printer from the state.
void TemplatePreviewSection::choosePrinter(std::optional<qint64> printerId) {
    change(m_state.printerChosen(printerId));
    spawn(loadPreview(), QStringLiteral("TemplatesScreen.loadPreview"));
}

void TemplatePreviewSection::rebuildPrinterChoice(std::optional<qint64> selected) {
    const QList<Printer> active = activePrinters();
    // draw comes here on each state change, so the list is refilled only when the printers or the
    // selection differ from the last time.
    if (m_choiceBuilt && active == m_choicePrinters && selected == m_choiceSelected) return;
    m_choiceBuilt = true;
    m_choicePrinters = active;
    m_choiceSelected = selected;
    // Clearing and filling move the current index; the blocker keeps those moves from being
    // signalled as changes until this method returns.
    const QSignalBlocker quiet(m_printer);
    m_printer->clear();
    m_printer->addItem(tr("Ninguna (ancho de la plantilla)"));
    const QFontMetrics metrics(m_printer->font());
    // Index 0 is the "Ninguna" entry and also means "not found". With active printers 3 and 7, a
    // selection of 7 ends at index 2, while a selection of 9 stays at 0 and gets an extra entry at
    // index 3.
    int selectedIndex = 0;
    for (const Printer& printer : active) {
        m_printer->addItem(metrics.elidedText(printer.name, Qt::ElideRight, kChoiceMaxWidth - 50), printer.id);
        if (selected == printer.id) selectedIndex = m_printer->count() - 1;
    }
    if (selected && selectedIndex == 0) {
        // The chosen printer was switched off or removed meanwhile: renders
        // still name it, so the list says which one rather than "none".
        QString name = tr("Impresora #%1").arg(*selected);
        // A printer that was only switched off is still in the configuration and keeps its name;
        // one that was removed is shown by its number.
        if (const auto& config = m_services.session.state().config) {
            for (const Printer& printer : config->printers) {
                if (printer.id == *selected) name = printer.name;
            }
        }
        m_printer->addItem(metrics.elidedText(name, Qt::ElideRight, kChoiceMaxWidth - 50), *selected);
        selectedIndex = m_printer->count() - 1;
        // A disabled entry can still be shown as the current one, but the operator cannot pick it
        // again after choosing another.
        if (auto* model = qobject_cast<QStandardItemModel*>(m_printer->model())) {
            model->item(selectedIndex)->setEnabled(false);
        }
    }
    m_printer->setCurrentIndex(selectedIndex);
}

// The state stays as it is, but change reads the held template again and draw reads the form and
// the printers, so changes made outside this section show up.
void TemplatePreviewSection::redraw() {
    change(m_state);
}

// Takes the state by value, so redraw can pass m_state itself and the move below does not touch
// its own source.
void TemplatePreviewSection::change(PreviewSectionState next) {
    m_state = std::move(next);
    // The screen owns which template is held; the state follows it.
    m_state.templateHeld = m_source.templateId().has_value();
    draw(m_state);
}

void TemplatePreviewSection::draw(const PreviewSectionState& state) {
    const TemplateDraft draft = m_source.draft();
    // The width is the one in the form's draft, read at this moment, not that of the chosen
    // printer.
    m_badge->setText(tr("Vista previa · ") + QStringLiteral("%1 mm").arg(paperMm(draft.media)));  // l10n: a measure
    const bool anyActive = !activePrinters().isEmpty();
    m_printer->setVisible(anyActive);
    // With no active printer the list is hidden and keeps its old entries.
    if (anyActive) rebuildPrinterChoice(state.selectedPrinterId);
    drawBody(state);
    const PreviewSectionState::PrintButton print = state.printButton();
    m_print->setVisible(print.shown);
    m_print->setText(print.sending ? tr("Enviando…") : tr("Imprimir prueba"));
    m_print->setEnabled(print.enabled);
}

// Spinner, message and view exclude one another: progress and waiting show the spinner, page shows
// the view, and the remaining cases show the message.
void TemplatePreviewSection::drawBody(const PreviewSectionState& state) {
    using Body = PreviewSectionState::Body;
    const Body body = state.body();
    QColor color = colors::textSecondary;
    switch (body) {
        case Body::renderFailed:
            color = colors::danger;
            m_message->setText(tr("No se pudo generar la vista previa: ") + state.error.value_or(QString()));
            break;
        case Body::saveFirst:
            m_message->setText(tr("Guarda la plantilla para ver la vista previa real, generada por el TPV."));
            break;
        case Body::webviewUnavailable:
            m_message->setText(unavailableText());
            break;
        case Body::progress:
        case Body::waiting:
        case Body::page:
            break;
    }
    const bool message = body == Body::renderFailed || body == Body::saveFirst || body == Body::webviewUnavailable;
    m_spinner->setVisible(body == Body::progress || body == Body::waiting);
    m_message->setVisible(message);
    typography::body(13.5, 400, color).applyTo(m_message);
    if (!m_webview) return;
    QWidget* view = m_webview->view();
    view->setVisible(body == Body::page);
    // Measured from the window, because the section's own height depends on the view.
    if (body == Body::page) view->setFixedHeight(previewBoxHeight(window()->height()));
}

// isVisibleTo asks whether the element would be visible if the box were, so the answer also holds
// while the section is off screen. It is empty when none of the three is shown.
QString TemplatePreviewSection::shownBody() const {
    if (m_spinner->isVisibleTo(m_box)) return QStringLiteral("spinner");
    if (m_message->isVisibleTo(m_box)) return m_message->text();
    if (m_webview && m_webview->view()->isVisibleTo(m_box)) return QStringLiteral("view");
    return {};
}

// Empties the header and fills it again, so repeated calls do not pile up stretches. Deleting a
// layout item leaves its widget alive, which is why the badge and the list can be added back.
void TemplatePreviewSection::setCompact(bool compact) {
    while (m_header->count() > 0) delete m_header->takeAt(0);
    m_header->setDirection(compact ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    m_header->addWidget(m_badge, 0, compact ? Qt::AlignLeft : Qt::AlignVCenter);
    if (!compact) m_header->addStretch();
    // When compact, the list has a row of its own and may use its full width; otherwise it stops
    // at 260 pixels.
    m_printer->setMaximumWidth(compact ? QWIDGETSIZE_MAX : kChoiceMaxWidth);
    m_header->addWidget(m_printer);
}

void TemplatePreviewSection::retranslate() {
    // Printers and selection are the same after a language change, so without this the list would
    // be taken as up to date and keep its "Ninguna" entry in the old language.
    m_choiceBuilt = false;
    redraw();
}

void TemplatePreviewSection::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) retranslate();
    QWidget::changeEvent(event);
}

void TemplatePreviewSection::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The page's height follows the window's; the rest does not change.
    drawBody(m_state);
}

}  // namespace vireo
