#pragma once

#include <QCoroTask>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;

namespace vireo {

class AppLogger;
class VireoButton;
class VireoCardHeader;

// Where this computer's log files are, a button that opens that folder in
// the file manager, and one that exports the diagnostics bundle to a file.
class LogsFolderCard final : public QWidget {
    Q_OBJECT

public:
    // `openFolder` shows the folder and says whether it could be started.
    using OpenFolder = std::function<bool(const QString& folder)>;
    // Where the logs are; empty: the logger's own answer.
    using PathSource = std::function<QCoro::Task<QString>()>;

    // Writes the diagnostics bundle to the file; a failure says why.
    using ExportDiagnostics = std::function<QCoro::Task<void>(QString file)>;
    // Asks where to save it (starting from `suggested`) and calls `chosen`
    // with the file; never when the operator cancels.
    using AskSaveFile =
        std::function<void(QWidget* parent, const QString& suggested, std::function<void(QString)> chosen)>;

    LogsFolderCard(AppLogger& logger, OpenFolder openFolder, QWidget* parent = nullptr, PathSource logsPath = {});
    ~LogsFolderCard() override;

    // Shows the export button; an empty `ask` is the platform's save dialog.
    void setDiagnostics(ExportDiagnostics exportTo, AskSaveFile ask = {});
    static void askWithSaveDialog(QWidget* parent, const QString& suggested, std::function<void(QString)> chosen);

    // The platform's file manager: Explorer on Windows, the desktop's
    // default elsewhere.
    static bool openWithFileManager(const QString& folder);

    const std::optional<QString>& path() const { return m_path; }
    void openFolder();
    // Asks for the file, then writes the bundle there; a toast names the
    // file or the failure.
    void exportDiagnostics();

protected:
    void changeEvent(QEvent* event) override;

private:
    QCoro::Task<void> resolvePath();
    QCoro::Task<void> writeDiagnostics(QString file);
    void refresh();

    AppLogger& m_logger;
    OpenFolder m_openFolder;
    PathSource m_logsPath;
    std::optional<QString> m_path;
    bool m_opening = false;
    ExportDiagnostics m_exportDiagnostics;
    AskSaveFile m_askSaveFile;
    bool m_exporting = false;
    VireoCardHeader* m_header;
    QLabel* m_pathLabel;
    VireoButton* m_open;
    VireoButton* m_export;
};

}  // namespace vireo
