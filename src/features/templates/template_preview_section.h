#pragma once

#include <QCoroTask>
#include <QList>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "core/models/drafts.h"
#include "core/models/printer.h"
#include "features/templates/preview_section_state.h"
#include "features/templates/preview_webview.h"

class QComboBox;
class QTimer;
class QBoxLayout;
class QLabel;
class QVBoxLayout;

namespace vireo {

class DirectPrinter;

class AppLogger;
class BusyController;
class SessionController;
class Spinner;
class VireoBadge;
class VireoButton;
struct PreviewFetch;

// The server's rendering of the template being edited: a badge with the
// paper width, the printer to render for, the page in a web view (or, where
// no web engine exists, the ticket's plain text) and a button that sends the
// rendered bytes straight to that printer.
class TemplatePreviewSection final : public QWidget {
    Q_OBJECT

public:
    struct Services {
        SessionController& session;
        BusyController& busy;
        AppLogger& logger;
        // Prints the test page on the printer's line, beside the jobs.
        const DirectPrinter& printer;
        PreviewWebviewFactory makeWebview;
        std::chrono::milliseconds typingPause{600};
    };
    // What the screen holds: the template on the server and the form's values.
    struct Source {
        std::function<std::optional<qint64>()> templateId;
        std::function<TemplateDraft()> draft;
    };

    TemplatePreviewSection(Services services, Source source, QWidget* parent = nullptr);
    ~TemplatePreviewSection() override;

    // The page shown around the server's fragment (the fragment as it is).
    static QString wrapPreviewHtml(const QString& fragment);
    // The web view's height in a window of the given height.
    static int previewBoxHeight(int windowHeight);

    // Renders the form's current values on the server and shows the answer.
    // Renders may overlap; only the newest one's answer is shown.
    QCoro::Task<void> loadPreview();
    // Renders again once `typingPause` has passed without another call.
    void renderAfterPause();
    // Writes the rendered bytes of the draft as it stands to the chosen
    // printer: when the draft (or the printer) changed since the last render,
    // it is rendered first, so that what prints is what the screen shows.
    QCoro::Task<void> printPreview();
    // Chooses the first active printer once, before the first render.
    void defaultPrinter();
    // Shows the section again from the state and the configuration.
    void redraw();
    void setCompact(bool compact);
    // The operator's choice in the printer list (absent: none).
    void choosePrinter(std::optional<qint64> printerId);

    const PreviewSectionState& state() const { return m_state; }
    std::optional<qint64> selectedPrinterId() const { return m_state.selectedPrinterId; }
    bool isLoading() const { return m_state.loading; }
    bool isWebviewReady() const { return m_state.webviewUp; }
    const std::optional<QString>& previewHtml() const { return m_state.html; }
    const std::optional<QString>& previewError() const { return m_state.error; }
    // Why the engine is not available (its failure's text), when it is not.
    const std::optional<QString>& webviewError() const { return m_state.webviewError; }
    PreviewWebview* webview() const { return m_webview.get(); }
    // What the box shows now, as the text shown or a name for the element.
    QString shownBody() const;

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // The engine runs while the section is in sight: started when shown,
    // ended when hidden (the screen left, the window closed).
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void startEngine();
    void stopEngine();
    QCoro::Task<void> engineStarted(quint64 run, const std::optional<QString>& failure);
    QCoro::Task<void> rendered(quint64 render, const PreviewFetch& fetch, const TemplateDraft& draft,
                               std::optional<qint64> printerId);
    QCoro::Task<void> printRendered();
    // Has the view draw the last answer: its page, or its plain text.
    QCoro::Task<void> drawAnswer();
    QList<Printer> activePrinters() const;
    // The box's text when the engine is missing or failed.
    QString unavailableText() const;
    // Takes the changed state and draws it.
    void change(PreviewSectionState next);
    // The one place the section's widgets are drawn from its state.
    void draw(const PreviewSectionState& state);
    void drawBody(const PreviewSectionState& state);
    void rebuildPrinterChoice(std::optional<qint64> selected);
    void retranslate();

    Services m_services;
    Source m_source;
    std::unique_ptr<PreviewWebview> m_webview;
    PreviewSectionState m_state;
    QTimer* m_typingPause = nullptr;
    // What the printer list was last built from.
    QList<Printer> m_choicePrinters;
    std::optional<qint64> m_choiceSelected;
    bool m_choiceBuilt = false;

    QBoxLayout* m_header;
    VireoBadge* m_badge;
    QComboBox* m_printer;
    QWidget* m_box;
    QVBoxLayout* m_boxLayout;
    Spinner* m_spinner;
    QLabel* m_message;
    VireoButton* m_print;
};

}  // namespace vireo
