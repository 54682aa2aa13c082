/*
 * Lets the operator start a check for a newer version and shows what became of the last update. A
 * press runs check(), which sets m_checking, waits for the controller's answer through checkNow()
 * and ends in a toast, or in none when a version was found. All texts and the button's action are
 * set in refresh(), which runs after each change of the flag, of the controller's state or of the
 * language.
 */
#include "features/settings/update_check_card.h"

#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include "app/update_controller.h"
#include "core/utils/finish_for.h"
#include "core/utils/unhandled.h"
#include "theme/colors.h"
#include "theme/typography.h"
#include "widgets/toast.h"
#include "widgets/vireo_button.h"
#include "widgets/vireo_card.h"
#include "widgets/vireo_card_header.h"

namespace vireo {

namespace {

struct CheckOutcome {
    bool failed = false;
    bool found = false;
};

// Turns an exception into a value, so the continuation in check() runs after a failure too and can
// clear m_checking; otherwise the button would stay in its searching state.
QCoro::Task<CheckOutcome> checkNow(UpdateController& updates) {
    CheckOutcome outcome;
    try {
        outcome.found = (co_await updates.checkManually()).has_value();
    } catch (...) {
        // Any failure, from the network to a malformed manifest: the
        // operator gets one toast either way.
        outcome.failed = true;
    }
    co_return outcome;
}

}  // namespace

namespace {

constexpr QChar kUpdateGlyph(0xE923);  // system_update_alt

}  // namespace

UpdateCheckCard::UpdateCheckCard(UpdateController& updates, QWidget* parent) : QWidget(parent), m_updates(updates) {
    setObjectName(QStringLiteral("updateCard"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* card = new VireoCard(this);
    outer->addWidget(card);
    m_check = new VireoButton(QString(), VireoButton::Variant::ghost, kUpdateGlyph, card);
    m_check->setObjectName(QStringLiteral("updateCheck"));
    m_header = new VireoCardHeader(QString(), m_check, card);
    card->body()->addWidget(m_header);
    // What became of the update the previous run started, until the agent
    // ends: the operator who finds the agent restarted sees why here.
    m_lastUpdate = new QLabel(card);
    m_lastUpdate->setObjectName(QStringLiteral("lastUpdate"));
    m_lastUpdate->setWordWrap(true);
    card->body()->addWidget(m_lastUpdate);
    connect(&m_updates, &UpdateController::stateChanged, this, &UpdateCheckCard::refresh);
    // The header and the button were built with empty texts; this first call fills them in.
    refresh();
}

UpdateCheckCard::~UpdateCheckCard() = default;

QCoro::Task<void> UpdateCheckCard::check() {
    // A call during a running check gets a task with nothing to wait for: no second request, no
    // second toast.
    if (m_checking) return nothingToWaitFor();
    m_checking = true;
    refresh();
    return finishFor(this, checkNow(m_updates), [this](const CheckOutcome& outcome) {
        // Cleared before refresh(), which picks the button's text and action from this flag.
        m_checking = false;
        refresh();
        if (outcome.failed) {
            showVireoToast(this,
                           tr("No se pudo comprobar si hay actualizaciones. Revisá la conexión e intentá de nuevo."),
                           VireoToastType::error);
        } else if (!outcome.found) {
            showVireoToast(this, tr("Ya tienes la última versión."), VireoToastType::success);
        }
    });
}

void UpdateCheckCard::refresh() {
    m_header->setTitle(tr("Buscar actualizaciones"));
    m_check->setText(m_checking ? tr("Buscando…") : tr("Buscar ahora"));
    const std::optional<UpdateOutcome>& last = m_updates.state().lastUpdate;
    m_lastUpdate->setVisible(last.has_value());
    if (last) {
        m_lastUpdate->setText(updateOutcomeText(*last));
        typography::body(13.5, 600, last->completed ? colors::success : colors::warning).applyTo(m_lastUpdate);
    }
    if (m_checking) {
        // No action while a check runs, so a press does nothing; the test in check() covers calls
        // that don't come from the button.
        m_check->setAction({});
    } else {
        m_check->setAction([this] { spawn(check(), QStringLiteral("UpdateCheckCard.check")); });
    }
}

void UpdateCheckCard::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) refresh();
    QWidget::changeEvent(event);
}

}  // namespace vireo
