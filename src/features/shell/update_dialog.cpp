#include "features/shell/update_dialog.h"

#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "core/utils/unhandled.h"
#include "theme/theme.h"
#include "widgets/vireo_button.h"

namespace vireo {

UpdateDialog::UpdateDialog(UpdateController& controller, QWidget* parent)
    : QDialog(parent),
      m_controller(controller),
      m_content(new QWidget(this)),
      m_title(new QLabel(m_content)),
      m_notes(new QLabel(m_content)),
      m_errorBox(new QFrame(m_content)),
      m_error(new QLabel(m_errorBox)),
      m_progress(new QProgressBar(m_content)),
      m_percent(new QLabel(m_content)),
      m_later(new QPushButton(m_content)),
      m_install(new VireoButton(QString(), VireoButton::Variant::primary, {}, m_content)) {
    setObjectName(QStringLiteral("updateDialog"));
    setModal(true);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setMaximumWidth(360);
    setMinimumWidth(320);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_content);

    m_title->setObjectName(QStringLiteral("updateTitle"));
    m_title->setWordWrap(true);
    typography::heading(18).applyTo(m_title);
    m_notes->setObjectName(QStringLiteral("updateNotes"));
    m_notes->setWordWrap(true);
    typography::body(14, 400, colors::textSecondary).applyTo(m_notes);

    m_errorBox->setObjectName(QStringLiteral("updateErrorBox"));
    m_errorBox->setStyleSheet(QStringLiteral("#updateErrorBox { background: #FDECEC; border-radius: 8px; }"));
    auto* errorLayout = new QVBoxLayout(m_errorBox);
    errorLayout->setContentsMargins(12, 10, 12, 10);
    m_error->setObjectName(QStringLiteral("updateError"));
    m_error->setWordWrap(true);
    typography::body(13, 600, colors::danger).applyTo(m_error);
    errorLayout->addWidget(m_error);

    m_progress->setObjectName(QStringLiteral("updateProgress"));
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(6);
    m_progress->setStyleSheet(QStringLiteral("QProgressBar { background: #EAF6FC; border: none; border-radius: 3px; }"
                                             " QProgressBar::chunk { background: #0087CC; border-radius: 3px; }"));
    m_percent->setObjectName(QStringLiteral("updatePercent"));
    typography::mono(12).applyTo(m_percent);

    m_later->setObjectName(QStringLiteral("laterButton"));
    m_later->setFlat(true);
    m_later->setCursor(Qt::PointingHandCursor);
    m_later->setStyleSheet(QStringLiteral("QPushButton { color: #0077B3; background: transparent; border: none;"
                                          " padding: 8px 12px; font-weight: 600; }"));
    connect(m_later, &QPushButton::clicked, this, &QDialog::accept);
    m_install->setObjectName(QStringLiteral("installButton"));

    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(24, 22, 24, 18);
    column->setSpacing(12);
    column->addWidget(m_title);
    column->addWidget(m_notes);
    column->addWidget(m_errorBox);
    column->addWidget(m_progress);
    column->addWidget(m_percent);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_later);
    buttons->addWidget(m_install);
    column->addLayout(buttons);

    connect(&m_controller, &UpdateController::stateChanged, this, &UpdateDialog::refresh);
    refresh();
}

UpdateDialog::~UpdateDialog() = default;

QString UpdateDialog::errorText(UpdateInstallError error) {
    switch (error) {
        case UpdateInstallError::verification:
            return tr("La descarga no pasó la verificación de integridad. Probá de nuevo.");
        case UpdateInstallError::installBlocked:
            return tr("Hace falta activar el permiso para instalar aplicaciones de este origen. Se abrió esa pantalla "
                      "— actívalo y toca \"Actualizar ahora\" de nuevo.");
        case UpdateInstallError::other:
            break;
    }
    return tr("No se pudo instalar la actualización. Se puede reintentar más tarde.");
}

QString UpdateDialog::percentText(double progress) {
    return QString::number(std::lround(std::clamp(progress, 0.0, 1.0) * 100)) + QLatin1Char('%');
}

bool UpdateDialog::mandatory() const {
    const auto& available = m_controller.state().available;
    return available && available->mandatory;
}

void UpdateDialog::reject() {
    // The escape action and the window's close: refused for a mandatory
    // update; otherwise the dialog goes and any download carries on.
    if (mandatory()) return;
    QDialog::reject();
}

void UpdateDialog::closeEvent(QCloseEvent* event) {
    if (mandatory()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void UpdateDialog::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) refresh();
    QDialog::changeEvent(event);
}

void UpdateDialog::refresh() {
    const UpdateState& state = m_controller.state();
    m_content->setVisible(state.available.has_value());
    if (!state.available) return;
    const UpdateInfo& info = *state.available;
    setWindowTitle(tr("Actualización disponible — v%1").arg(info.version));
    m_title->setText(tr("Actualización disponible — v%1").arg(info.version));
    m_notes->setText(info.notes.trimmed().isEmpty() ? tr("Hay una versión nueva del programa disponible.")
                                                    : info.notes);
    m_errorBox->setVisible(state.installError.has_value());
    m_error->setText(state.installError ? errorText(*state.installError) : QString());

    m_progress->setVisible(state.downloading);
    m_percent->setVisible(state.downloading);
    if (state.progress > 0) {
        m_progress->setRange(0, 1000);
        m_progress->setValue(int(std::lround(std::clamp(state.progress, 0.0, 1.0) * 1000)));
    } else {
        m_progress->setRange(0, 0);  // indeterminate
    }
    m_percent->setText(percentText(state.progress));

    m_later->setText(tr("Más tarde"));
    m_later->setVisible(!info.mandatory && !state.downloading);
    if (state.downloading) {
        m_install->setText(tr("Actualizando…"));
        m_install->setAction({});
    } else {
        m_install->setText(tr("Actualizar ahora"));
        m_install->setAction(
            [this] { spawn(m_controller.installNow(), QStringLiteral("UpdateDialog.installNow")); });
    }
    // Changing the flags hides a shown window; done only when they differ.
    if (windowFlags().testFlag(Qt::WindowCloseButtonHint) == info.mandatory) {
        const bool shown = isVisible();
        setWindowFlag(Qt::WindowCloseButtonHint, !info.mandatory);
        if (shown) show();
    }
    adjustSize();
}

}  // namespace vireo
