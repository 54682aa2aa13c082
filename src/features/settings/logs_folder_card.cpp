#include "features/settings/logs_folder_card.h"

#include <QDesktopServices>
#include <QDir>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QUrl>
#include <QVBoxLayout>

#include "core/services/app_logger.h"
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

}  // namespace

LogsFolderCard::LogsFolderCard(AppLogger& logger, OpenFolder openFolder, QWidget* parent, PathSource logsPath)
    : QWidget(parent), m_logger(logger), m_openFolder(std::move(openFolder)), m_logsPath(std::move(logsPath)) {
    setObjectName(QStringLiteral("logsCard"));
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
    m_pathLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    typography::mono(12).applyTo(m_pathLabel);
    line->addWidget(m_pathLabel, 1);
    m_open = new VireoButton(QString(), VireoButton::Variant::ghost, kFolderGlyph, content);
    m_open->setObjectName(QStringLiteral("logsOpen"));
    line->addWidget(m_open, 0, Qt::AlignVCenter);
    card->body()->addWidget(content);

    refresh();
    spawn(resolvePath(), QStringLiteral("LogsFolderCard.resolvePath"));
}

LogsFolderCard::~LogsFolderCard() = default;

bool LogsFolderCard::openWithFileManager(const QString& folder) {
#ifdef Q_OS_WIN
    // An argument list, never a command line: the path goes as it is.
    return QProcess::startDetached(QStringLiteral("explorer.exe"), {QDir::toNativeSeparators(folder)});
#else
    return QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
#endif
}

QCoro::Task<void> LogsFolderCard::resolvePath() {
    const QPointer<LogsFolderCard> alive(this);
    const QString path = co_await m_logsPath();
    if (!alive) co_return;
    m_path = path;
    refresh();
}

void LogsFolderCard::openFolder() {
    if (!m_path || m_opening) return;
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
    if (m_path && !m_opening) {
        m_open->setAction([this] { openFolder(); });
    } else {
        m_open->setAction({});
    }
}

void LogsFolderCard::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) refresh();
    QWidget::changeEvent(event);
}

}  // namespace vireo
