/*
 * Shows where the log files are, opens that folder in the system's file manager and, once
 * setDiagnostics() has supplied an exporter, saves a diagnostics zip. The path arrives from a task
 * started in the constructor, and opening has no effect before that. The path and the two flags
 * for opening and exporting are the state from which refresh() derives texts and button actions,
 * so each change to them is followed by a call to it. Failures to open or export are logged and
 * shown as a toast.
 */
#include "features/settings/logs_folder_card.h"

#ifdef Q_OS_WIN
#include <windows.h>
#endif

#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QUrl>
#include <QVBoxLayout>

#include "core/services/app_logger.h"
#include "core/utils/finish_for.h"
#include "core/utils/unhandled.h"
#include "theme/theme.h"
#include "widgets/toast.h"
#include "widgets/vireo_button.h"
#include "widgets/vireo_card.h"
#include "widgets/vireo_card_header.h"

namespace vireo {


namespace {

const QString kTag = QStringLiteral("SettingsScreen");
constexpr QChar kFolderGlyph(0xE2C8);  // folder_open
constexpr QChar kExportGlyph(0xE2C4);  // file_download

}  // namespace

LogsFolderCard::LogsFolderCard(AppLogger& logger, OpenFolder openFolder, QWidget* parent, PathSource logsPath)
    : QWidget(parent), m_logger(logger), m_openFolder(std::move(openFolder)), m_logsPath(std::move(logsPath)) {
    setObjectName(QStringLiteral("logsCard"));
    // Either function may be passed empty; the real file manager and the logger's own directory
    // then stand in. The second captures the logger by reference, so the logger must outlive the
    // card.
    if (!m_openFolder) m_openFolder = &LogsFolderCard::openWithFileManager;
    if (!m_logsPath) m_logsPath = [&logger] { return logger.logsDirectoryPath(); };
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* card = new VireoCard(this);
    outer->addWidget(card);
    m_header = new VireoCardHeader(QString(), nullptr, card);
    card->body()->addWidget(m_header);

    auto* content = new QWidget(card);
    auto* line = new QHBoxLayout(content);
    line->setContentsMargins(20, 14, 20, 16);
    line->setSpacing(14);
    m_pathLabel = new QLabel(content);
    m_pathLabel->setObjectName(QStringLiteral("logsPath"));
    m_pathLabel->setWordWrap(true);
    m_pathLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);  // the technician copies it
    // The label's own width is ignored in the layout, so a long path takes the space the buttons
    // leave and does not widen the card.
    m_pathLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    typography::mono(12).applyTo(m_pathLabel);
    line->addWidget(m_pathLabel, 1);
    m_open = new VireoButton(QString(), VireoButton::Variant::ghost, kFolderGlyph, content);
    m_open->setObjectName(QStringLiteral("logsOpen"));
    line->addWidget(m_open, 0, Qt::AlignVCenter);
    m_export = new VireoButton(QString(), VireoButton::Variant::ghost, kExportGlyph, content);
    m_export->setObjectName(QStringLiteral("diagnosticsExport"));
    m_export->hide();  // until the card is told how to export
    line->addWidget(m_export, 0, Qt::AlignVCenter);
    card->body()->addWidget(content);

    // Drawn once before the path is asked for, so the card shows its waiting text and the open
    // button has no action yet.
    refresh();
    spawn(resolvePath(), QStringLiteral("LogsFolderCard.resolvePath"));
}

LogsFolderCard::~LogsFolderCard() = default;

bool LogsFolderCard::openWithFileManager(const QString& folder) {
#ifdef Q_OS_WIN
    // By its full path under the Windows folder: a bare name is looked up
    // in the current folder and along PATH first, where anyone able to
    // write there could put a program of that name. An argument list, never
    // a command line: the path goes as it is.
    wchar_t windows[MAX_PATH] = {};
    const UINT length = ::GetSystemWindowsDirectoryW(windows, MAX_PATH);
    // Zero means the call failed; a length of MAX_PATH or more means the buffer was too small and
    // holds no usable path. Both count as not opened, and openFolder() reports it.
    if (length == 0 || length >= MAX_PATH) return false;
    const QString explorer = QDir(QString::fromWCharArray(windows, int(length))).filePath(QStringLiteral("explorer.exe"));
    // The result tells whether the process started, not whether it managed to show the folder.
    return QProcess::startDetached(QDir::toNativeSeparators(explorer), {QDir::toNativeSeparators(folder)});
#else
    return QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
#endif
}

// An empty exporter hides the button again, and an empty ask function falls back to the ordinary
// save dialog.
void LogsFolderCard::setDiagnostics(ExportDiagnostics exportTo, AskSaveFile ask) {
    m_exportDiagnostics = std::move(exportTo);
    m_askSaveFile = ask ? std::move(ask) : AskSaveFile(&LogsFolderCard::askWithSaveDialog);
    m_export->setVisible(bool(m_exportDiagnostics));
    refresh();
}

void LogsFolderCard::askWithSaveDialog(QWidget* parent, const QString& suggested,
                                       std::function<void(QString)> chosen) {
    // Opened, not executed: the agent's loop keeps running behind it.
    auto* dialog = new QFileDialog(parent->window(), tr("Exportar diagnóstico"), suggested,
                                   tr("Archivo zip (*.zip)"));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    // A name typed without an ending gets one: "informe" becomes "informe.zip".
    dialog->setDefaultSuffix(QStringLiteral("zip"));  // l10n: a file name suffix
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Cancelling does not emit fileSelected, so chosen is then not called. With parent as the
    // context object, the connection also ends when parent is destroyed.
    connect(dialog, &QFileDialog::fileSelected, parent, [chosen = std::move(chosen)](const QString& file) {
        if (!file.isEmpty()) chosen(file);
    });
    // Returns at once; the answer comes later through the connection above, and the dialog deletes
    // itself on closing.
    dialog->open();
}

void LogsFolderCard::exportDiagnostics() {
    if (!m_exportDiagnostics || m_exporting) return;
    // The name carries date, hour and minute, so two exports within the same minute are offered
    // the same one.
    const QString suggested =
        QDir::home().filePath(QStringLiteral("vireo-diagnostico-%1.zip")
                                  .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmm"))));
    // The chosen file is written only while this card exists.
    m_askSaveFile(this, suggested, [guard = QPointer<LogsFolderCard>(this)](const QString& file) {
        // The card may be gone by the time the dialog is answered; the guarded pointer is then
        // null and nothing is written.
        if (guard) spawn(guard->writeDiagnostics(file), QStringLiteral("LogsFolderCard.writeDiagnostics"));
    });
}

QCoro::Task<void> LogsFolderCard::writeDiagnostics(QString file) {
    // Tested again here because the flag is still clear while a dialog is open: if two dialogs
    // were answered, the second export ends without doing anything.
    if (m_exporting) return nothingToWaitFor();
    m_exporting = true;
    refresh();
    // This function is not itself a coroutine and returns before the export ends, so the callback
    // keeps its own copy of the file name. No value in failure means the export succeeded.
    return finishFor(this, failureOf(m_exportDiagnostics(file)), [this, file](const std::optional<QString>& failure) {
        // Cleared on success and on failure alike; otherwise the button would stay without an
        // action.
        m_exporting = false;
        refresh();
        if (failure) {
            m_logger.warn(kTag, QStringLiteral("no se pudo exportar el diagnóstico: ") + *failure);
            showVireoToast(this, tr("No se pudo exportar el diagnóstico: %1").arg(*failure), VireoToastType::error);
        } else {
            showVireoToast(this, tr("Diagnóstico guardado en %1").arg(QDir::toNativeSeparators(file)),
                           VireoToastType::success);
        }
    });
}

QCoro::Task<void> LogsFolderCard::resolvePath() {
    return finishFor(this, m_logsPath(), [this](const QString& path) {
        // Setting the path is what lets refresh() give the open button its action.
        m_path = path;
        refresh();
    });
}

void LogsFolderCard::openFolder() {
    if (!m_path || m_opening) return;
    // The flag is up only during the call below and keeps the folder from being opened a second
    // time from within it.
    m_opening = true;
    refresh();
    const bool started = m_openFolder(*m_path);
    m_opening = false;
    refresh();
    if (!started) {
        m_logger.warn(kTag, QStringLiteral("no se pudo abrir la carpeta de registros: ") + *m_path);
        showVireoToast(this, tr("No se pudo abrir la carpeta."), VireoToastType::error);
    }
}

void LogsFolderCard::refresh() {
    m_header->setTitle(tr("Carpeta de registros"));
    m_pathLabel->setText(m_path ? QDir::toNativeSeparators(*m_path) : tr("Resolviendo…"));
    m_open->setText(m_opening ? tr("Abriendo…") : tr("Abrir carpeta"));
    // Mirrors the test at the top of openFolder(): a known path and no opening under way.
    if (m_path && !m_opening) {
        m_open->setAction([this] { openFolder(); });
    } else {
        m_open->setAction({});
    }
    m_export->setText(m_exporting ? tr("Exportando…") : tr("Exportar diagnóstico"));
    // The same conditions as in exportDiagnostics(), so the button has an action exactly when a
    // click would lead to the save question.
    if (m_exportDiagnostics && !m_exporting) {
        m_export->setAction([this] { exportDiagnostics(); });
    } else {
        m_export->setAction({});
    }
}

void LogsFolderCard::changeEvent(QEvent* event) {
    // The labels are written in refresh(), so calling it is all a language change needs.
    if (event->type() == QEvent::LanguageChange) refresh();
    QWidget::changeEvent(event);
}

}  // namespace vireo
