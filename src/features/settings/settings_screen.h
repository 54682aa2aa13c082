#pragma once

#include <QCoroTask>
#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

#include "core/models/drafts.h"
#include "app/config_write.h"
#include "core/platform/autostart.h"
#include "features/common/config_draft.h"

class QBoxLayout;
class QLabel;
class QVBoxLayout;

namespace vireo {

class AppLogger;
class BusyController;
class LocaleController;
class LogsFolderCard;
class PrintPolicyCard;
class SessionController;
class Spinner;
class StartAtLoginCard;
class UpdateCheckCard;
class UpdateController;
class VireoButton;

// The centre's print policies (default printer, a printer per register, the
// output channel, the cash drawer, partial receipts, the ticket language),
// edited in a draft and sent with one save; beside them the interface
// language, starting with the session, the logs folder and the manual update
// check.
class SettingsScreen final : public QWidget {
    Q_OBJECT

public:
    struct Services {
        SessionController& session;
        BusyController& busy;
        AppLogger& logger;
        LocaleController& locale;
        UpdateController& updates;
        // Shows a folder in the file manager; says whether it could start.
        // Empty: the platform's file manager.
        std::function<bool(const QString& folder)> openFolder = {};
        // Where the start-at-login entry lives; none: this session's places.
        std::optional<AutostartPlaces> autostartPlaces = {};
        // Writes the diagnostics bundle to a file; empty: no export button.
        std::function<QCoro::Task<void>(QString file)> exportDiagnostics = {};
        // Asks where to save the bundle; empty: the platform's save dialog.
        std::function<void(QWidget* parent, const QString& suggested, std::function<void(QString)> chosen)>
            askSaveFile = {};
    };

    explicit SettingsScreen(Services services, QWidget* parent = nullptr);
    ~SettingsScreen() override;

    bool isCompact() const { return m_compact; }
    // None until the first configuration is shown, and again between a
    // conflicting save and the reload that follows it.
    const std::optional<PrintSettingsDraft>& draft() const { return m_draft.optional(); }
    bool isSaving() const { return m_saving; }
    // Sends the draft against the configuration it was made from; the task
    // ends once the screen has shown the outcome (or is gone).
    QCoro::Task<void> save();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // The configuration changed on the server (or arrived).
    void followConfig();
    void saved(const ConfigWriteResult& result);
    // A heading of the lower part (this computer's own) with its note.
    void addHeading(QWidget* page, QLabel*& title, QLabel*& explanation, const char* titleName,
                    const char* noteName);
    void retranslate();
    // Shows the draft (made from the configuration when there is none yet)
    // against the configuration's printers and registers.
    void refresh();
    void applyCompact();
    void setSaving(bool saving);

    Services m_services;
    bool m_compact = false;
    ConfigWrite m_write;
    ConfigDraft<PrintSettingsDraft> m_draft;
    bool m_saving = false;

    Spinner* m_spinner;
    QWidget* m_scroll;
    QVBoxLayout* m_column;
    QLabel* m_title;
    QLabel* m_subtitle;
    PrintPolicyCard* m_policy;
    QWidget* m_saveRow;
    VireoButton* m_save;
    QLabel* m_startSection;
    QLabel* m_startNote;
    StartAtLoginCard* m_startAtLogin;
    QLabel* m_diagnostics;
    QLabel* m_diagnosticsNote;
    LogsFolderCard* m_logs;
    UpdateCheckCard* m_updateCard;
};

}  // namespace vireo
