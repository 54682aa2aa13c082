#pragma once

#include <QCoroTask>
#include <QList>
#include <QWidget>

#include <chrono>
#include <optional>

#include "app/config_write.h"
#include "core/models/drafts.h"
#include "core/models/print_template.h"
#include "core/models/printer.h"
#include "features/common/config_draft.h"
#include "features/templates/preview_webview.h"

class QBoxLayout;
class QFrame;
class QLabel;
class QVBoxLayout;

namespace vireo {

class DirectPrinter;

class AppLogger;
class BusyController;
class SessionController;
class TemplateFormCard;
class TemplatePreviewSection;

// Edits, on the server, the ticket template the centre's tickets are built
// from, beside the server's rendering of the values being typed.
class TemplatesScreen final : public QWidget {
    Q_OBJECT

public:
    struct Services {
        SessionController& session;
        BusyController& busy;
        AppLogger& logger;
        // Prints the test page on the printer's line, beside the jobs.
        const DirectPrinter& printer;
        // The preview's web view; none means this computer cannot show one.
        PreviewWebviewFactory makeWebview = {};
        // How long typing must pause before the preview is rendered again.
        std::chrono::milliseconds typingPause{600};
    };

    explicit TemplatesScreen(Services services, QWidget* parent = nullptr);
    ~TemplatesScreen() override;

    // Validates the name, then creates or updates the template on the server
    // (against the configuration the draft was made from), reloads the
    // configuration and renders the preview again. The task ends once the
    // screen has shown the outcome (or is gone).
    QCoro::Task<void> save();
    // A new paper width; the preview follows at once when a template is held.
    void setMedia(TemplateMedia media);

    const TemplateDraft& draft() const;
    std::optional<qint64> activeTemplateId() const { return m_activeTemplateId; }
    bool isSaving() const { return m_saving; }
    bool isCompact() const { return m_compact; }
    TemplateFormCard* form() const { return m_form; }
    TemplatePreviewSection* preview() const { return m_preview; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // The configuration changed on the server (or arrived).
    void followConfig();
    // Shows the draft as the server holds it, and renders it.
    void showFromServer(std::optional<qint64> templateId);
    void draw();
    void applyChange(const TemplateDraft& edited);
    QCoro::Task<void> saved(const ConfigWriteResult& result, const TemplateDraft& values,
                            std::optional<qint64> writtenId);
    void setSaving(bool saving);
    void setCompact(bool compact);
    void retranslate();

    Services m_services;
    ConfigWrite m_write;
    std::optional<qint64> m_activeTemplateId;
    ConfigDraft<TemplateDraft> m_draft;
    bool m_saving = false;
    bool m_compact = false;

    QVBoxLayout* m_column;
    QLabel* m_title;
    QLabel* m_subtitle;
    QFrame* m_notice;
    QLabel* m_noticeText;
    QBoxLayout* m_panes;
    TemplateFormCard* m_form;
    TemplatePreviewSection* m_preview;
};

}  // namespace vireo
