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

// Where this computer's log files are, and a button that opens that folder
// in the file manager.
class LogsFolderCard final : public QWidget {
    Q_OBJECT

public:
    // `openFolder` shows the folder and says whether it could be started.
    using OpenFolder = std::function<bool(const QString& folder)>;
    // Where the logs are; empty: the logger's own answer.
    using PathSource = std::function<QCoro::Task<QString>()>;

    LogsFolderCard(AppLogger& logger, OpenFolder openFolder, QWidget* parent = nullptr, PathSource logsPath = {});
    ~LogsFolderCard() override;

    // The platform's file manager: Explorer on Windows, the desktop's
    // default elsewhere.
    static bool openWithFileManager(const QString& folder);

    const std::optional<QString>& path() const { return m_path; }
    void openFolder();

protected:
    void changeEvent(QEvent* event) override;

private:
    QCoro::Task<void> resolvePath();
    void refresh();

    AppLogger& m_logger;
    OpenFolder m_openFolder;
    PathSource m_logsPath;
    std::optional<QString> m_path;
    bool m_opening = false;
    VireoCardHeader* m_header;
    QLabel* m_pathLabel;
    VireoButton* m_open;
};

}  // namespace vireo
