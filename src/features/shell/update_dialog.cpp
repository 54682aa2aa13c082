/*
 * Turns the controller's update state into a dialog and sends the install click back to the
 * controller. refresh() reads the state afresh and sets texts, visibility and the button's action
 * together, so the dialog keeps no progress or error of its own. It runs at construction, on each
 * stateChanged and on a language change. Closing is guarded apart from that: reject() and
 * closeEvent() both ask mandatory() first.
 */
#include "features/shell/update_dialog.h"

#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "core/utils/unhandled.h"
#include "theme/theme.h"
#include "widgets/error_banner.h"
#include "widgets/vireo_button.h"

namespace vireo {

// The controller is held by reference and must outlive the dialog. Texts that depend on the state
// or the language are left to refresh().
UpdateDialog::UpdateDialog(UpdateController& controller, QWidget* parent)
    : KitDialog(parent),
      m_controller(controller),
      m_notes(new QLabel(this)),
      m_error(new ErrorBanner(this)),
      m_progress(new QProgressBar(this)),
      m_percent(new QLabel(this)),
      m_later(new QPushButton(this)),
      m_install(new VireoButton(QString(), VireoButton::Variant::primary, {}, this)) {
    setObjectName(QStringLiteral("updateDialog"));
    // Only its own buttons close it: a click outside does nothing.
    setClickOutsideCancels(false);
    setMinimumWidth(320);
    // With the width held between 320 and 360, long notes wrap and make the dialog taller, not
    // wider.
    setMaximumWidth(360);
    titleLabel()->setObjectName(QStringLiteral("updateTitle"));
    m_notes->setObjectName(QStringLiteral("updateNotes"));
    m_notes->setWordWrap(true);
    typography::body(14, 400, colors::textSecondary).applyTo(m_notes);
    m_error->setObjectName(QStringLiteral("updateErrorBox"));
    m_error->label()->setObjectName(QStringLiteral("updateError"));

    m_progress->setObjectName(QStringLiteral("updateProgress"));
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(6);
    m_percent->setObjectName(QStringLiteral("updatePercent"));
    typography::mono(12).applyTo(m_percent);

    m_later->setObjectName(QStringLiteral("laterButton"));
    m_later->setCursor(Qt::PointingHandCursor);
    setKitRole(m_later, "link");
    // accept() does not pass through the mandatory check in reject(); what keeps this button from
    // closing a mandatory update is that refresh() hides it.
    connect(m_later, &QPushButton::clicked, this, &QDialog::accept);
    m_install->setObjectName(QStringLiteral("installButton"));

    body()->addWidget(m_notes);
    body()->addWidget(m_error);
    body()->addWidget(m_progress);
    body()->addWidget(m_percent);
    buttonRow()->addWidget(m_later);
    buttonRow()->addWidget(m_install);

    connect(&m_controller, &UpdateController::stateChanged, this, &UpdateDialog::refresh);
    refresh();
}

UpdateDialog::~UpdateDialog() = default;

// The switch has no default, so compilers that check enum switches can point out a new error kind;
// a value without a case still gets the general text at the end.
QString UpdateDialog::errorText(UpdateInstallError error) {
    switch (error) {
        case UpdateInstallError::verification:
            return tr("La descarga no pasó la verificación de integridad. Probá de nuevo.");
        case UpdateInstallError::installBlocked:
            // The elevation prompt was declined: say what happened and what to do.
            return tr("No se concedió el permiso que pidió el instalador, así que la actualización no se instaló. "
                      "Toca \"Actualizar ahora\" y acepta el aviso de Windows; si no puedes, pide a quien "
                      "administre este equipo que la instale.");
        case UpdateInstallError::other:
            break;
    }
    return tr("No se pudo instalar la actualización. Se puede reintentar más tarde.");
}

QString UpdateDialog::percentText(double progress) {
    return QString::number(std::lround(std::clamp(progress, 0.0, 1.0) * 100)) + QLatin1Char('%');
}

// With no update available this is false, so the dialog can then be closed.
bool UpdateDialog::mandatory() const {
    const auto& available = m_controller.state().available;
    return available && available->mandatory;
}

void UpdateDialog::reject() {
    // The escape action and the window's close: refused for a mandatory
    // update; otherwise the dialog goes and any download carries on.
    if (mandatory()) return;
    KitDialog::reject();
}

void UpdateDialog::closeEvent(QCloseEvent* event) {
    if (mandatory()) {
        event->ignore();
        return;
    }
    KitDialog::closeEvent(event);
}

void UpdateDialog::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) refresh();
    KitDialog::changeEvent(event);
}

// With no update the parts are hidden and the old texts stay in them unseen; the dialog itself is
// not closed here.
void UpdateDialog::refresh() {
    const UpdateState& state = m_controller.state();
    const bool shown = state.available.has_value();
    // The list type is spelled out because the pointers have different classes and no common type
    // would be deduced.
    for (QWidget* part : std::initializer_list<QWidget*>{titleLabel(), m_notes, m_install}) part->setVisible(shown);
    if (!shown) {
        for (QWidget* part : std::initializer_list<QWidget*>{m_error, m_progress, m_percent, m_later}) part->hide();
        return;
    }
    const UpdateInfo& info = *state.available;
    setTitle(tr("Actualización disponible — v%1").arg(info.version));
    // Trimming serves the test only: notes of nothing but blanks get the general sentence, others
    // are shown untouched.
    m_notes->setText(info.notes.trimmed().isEmpty() ? tr("Hay una versión nueva del programa disponible.")
                                                    : info.notes);
    m_error->setVisible(state.installError.has_value());
    m_error->setMessage(state.installError ? errorText(*state.installError) : QString());

    m_progress->setVisible(state.downloading);
    m_percent->setVisible(state.downloading);
    // The bar counts in thousandths to move more finely than the percentage: 0.426 becomes 426.
    // Until progress rises above 0, the empty range 0 to 0 makes Qt show a busy bar.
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
        // The action is emptied while downloading, so the button holds no installNow() to start a
        // second time. The first refresh after the download puts it back, which also makes the
        // button the retry after an error.
        m_install->setAction({});
    } else {
        m_install->setText(tr("Actualizar ahora"));
        m_install->setAction(
            [this] { spawn(m_controller.installNow(), QStringLiteral("UpdateDialog.installNow")); });
    }
    // Parts have been shown, hidden or reworded above, so the size is worked out last.
    adjustSize();
}

}  // namespace vireo
