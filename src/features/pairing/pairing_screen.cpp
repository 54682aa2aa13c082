/*
 * Pairs this computer with a server: one card holds both an entry form and a progress panel, and
 * the session's status decides which is seen. refresh is the centre of it; keystrokes, session
 * changes and locale changes lead there, and it derives the banner, the button's action and the
 * visible panel anew each time. submit only hands the trimmed fields to the session, whose state
 * changes then come back through refresh. retranslate sets the fixed texts and ends in refresh for
 * those that depend on the state.
 */
#include "features/pairing/pairing_screen.h"

#include <QButtonGroup>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QRadialGradient>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/locale_controller.h"
#include "app/session_controller.h"
#include "core/utils/origin.h"
#include "core/utils/unhandled.h"
#include "theme/theme.h"
#include "widgets/brand_header.h"
#include "widgets/error_banner.h"
#include "widgets/scroll_page.h"
#include "widgets/spinner.h"
#include "widgets/vireo_button.h"
#include "widgets/vireo_card.h"

namespace vireo {
namespace {

constexpr int kCardWidth = 440;     // at most
constexpr int kCardMinWidth = 280;  // below it the window scrolls sideways
constexpr int kCardPadding = 28;
const QString kAddressStart = QStringLiteral("https://");  // l10n: a scheme, not a word

}  // namespace

// m_lastStatus starts at the session's present status, so the first refresh sees no change and
// does not treat it as a session that has just ended.
PairingScreen::PairingScreen(SessionController& session, LocaleController* locale, QWidget* parent)
    : QWidget(parent), m_session(session), m_locale(locale), m_lastStatus(session.state().status) {
    setObjectName(QStringLiteral("pairingScreen"));
    // A short or narrow window scrolls the card instead of cutting it.
    QWidget* page = ScrollPage::filling(this)->page();

    auto* outer = new QVBoxLayout(page);
    outer->setContentsMargins(16, 24, 16, 24);
    auto* card = new VireoCard(page, kCardPadding);
    card->setObjectName(QStringLiteral("pairingCard"));
    card->setMinimumWidth(kCardMinWidth);
    card->setMaximumWidth(kCardWidth);
    // The card takes the width first (up to its maximum), the sides the rest.
    // Centred between stretches rather than by alignment: an aligned item is
    // given its preferred height, not the height its wrapped texts need at the
    // card's width, and a long error message would be cut off.
    auto* row = new QHBoxLayout();
    row->addStretch(1);
    // With 1000 px to share, the card stops at 440 and each side gets 280; with 300 px the sides
    // nearly vanish.
    row->addWidget(card, 100);
    row->addStretch(1);
    outer->addStretch();
    outer->addLayout(row);
    outer->addStretch();

    auto* header = new QHBoxLayout();
    header->addWidget(new BrandHeader(BrandHeader::Tone::light, card), 1);
    // Without a locale controller there is no switch, and the two language buttons are not
    // created; refresh makes the same test before it touches them.
    if (m_locale != nullptr) header->addWidget(buildLocaleSwitch(card), 0, Qt::AlignTop);
    card->body()->addLayout(header);
    card->body()->addSpacing(20);

    // The form.
    auto* form = new QWidget(card);
    m_form = form;
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    m_formTitle = new QLabel(form);
    m_formTitle->setWordWrap(true);
    typography::heading(21).applyTo(m_formTitle);
    m_formText = new QLabel(form);
    m_formText->setWordWrap(true);
    typography::body(13.5, 400, colors::textSecondary).applyTo(m_formText);
    m_error = new ErrorBanner(form);
    m_error->setObjectName(QStringLiteral("pairingErrorBox"));
    m_error->label()->setObjectName(QStringLiteral("pairingError"));
    m_addressLabel = new QLabel(form);
    m_codeLabel = new QLabel(form);
    m_nameLabel = new QLabel(form);
    for (QLabel* label : {m_addressLabel, m_codeLabel, m_nameLabel}) typography::label().applyTo(label);
    m_address = new QLineEdit(kAddressStart, form);
    m_address->setObjectName(QStringLiteral("serverAddress"));
    m_code = new QLineEdit(form);
    m_code->setObjectName(QStringLiteral("pairingCode"));
    m_code->setPlaceholderText(QStringLiteral("PAIR-XXXX"));  // l10n: same in both languages
    m_code->setFont(typography::mono(17, colors::text, 600).font);
    m_code->setAlignment(Qt::AlignCenter);
    m_name = new QLineEdit(form);
    m_name->setObjectName(QStringLiteral("computerName"));
    // Each caption names its field for a screen reader.
    m_addressLabel->setBuddy(m_address);
    m_codeLabel->setBuddy(m_code);
    m_nameLabel->setBuddy(m_name);
    m_submit = new VireoButton(QString(), VireoButton::Variant::primary, QChar(), form);
    m_submit->setObjectName(QStringLiteral("pairButton"));
    m_submit->setExpand(true);
    column->addWidget(m_formTitle);
    column->addWidget(m_formText);
    column->addSpacing(8);
    column->addWidget(m_error);
    for (auto [label, field] : {std::pair<QLabel*, QLineEdit*>{m_addressLabel, m_address},
                                {m_codeLabel, m_code},
                                {m_nameLabel, m_name}}) {
        column->addSpacing(6);
        column->addWidget(label);
        column->addWidget(field);
    }
    column->addSpacing(14);
    column->addWidget(m_submit);
    card->body()->addWidget(form);

    // The progress panel: a spinner while pairing, a check mark once paired
    // while the configuration loads.
    auto* progress = new QWidget(card);
    // Both panels stay in the card for good; refresh shows exactly one, so what was typed is still
    // there if pairing fails.
    m_progress = progress;
    progress->setObjectName(QStringLiteral("pairingProgressPanel"));
    progress->setMinimumHeight(200);
    auto* panel = new QVBoxLayout(progress);
    panel->setSpacing(8);
    m_spinner = new Spinner(40, progress);
    m_spinner->setObjectName(QStringLiteral("pairingSpinner"));
    m_successMark = new QLabel(QString(QChar(0xE5CA)), progress);  // check
    m_successMark->setObjectName(QStringLiteral("pairingSuccessMark"));
    m_successMark->setAlignment(Qt::AlignCenter);
    m_successMark->setFont(iconFont(30));
    m_successMark->setFixedSize(56, 56);
    setKitRole(m_successMark, "successMark");
    m_progressTitle = new QLabel(progress);
    m_progressTitle->setObjectName(QStringLiteral("progressTitle"));
    m_progressTitle->setAlignment(Qt::AlignCenter);
    m_progressTitle->setWordWrap(true);
    typography::heading(18).applyTo(m_progressTitle);
    m_progressText = new QLabel(progress);
    m_progressText->setObjectName(QStringLiteral("progressText"));
    m_progressText->setAlignment(Qt::AlignCenter);
    m_progressText->setWordWrap(true);
    typography::body(13.5, 400, colors::textSecondary).applyTo(m_progressText);
    panel->addStretch();
    panel->addWidget(m_spinner, 0, Qt::AlignHCenter);
    panel->addWidget(m_successMark, 0, Qt::AlignHCenter);
    panel->addSpacing(6);
    panel->addWidget(m_progressTitle);
    panel->addWidget(m_progressText);
    panel->addStretch();
    card->body()->addWidget(progress);

    for (QLineEdit* field : {m_address, m_code, m_name}) {
        connect(field, &QLineEdit::textChanged, this, &PairingScreen::refresh);
        connect(field, &QLineEdit::returnPressed, this, [this] {
            if (canSubmit()) submit();
        });
    }
    connect(&m_session, &SessionController::stateChanged, this, &PairingScreen::refresh);
    if (m_locale != nullptr) connect(m_locale, &LocaleController::stateChanged, this, &PairingScreen::refresh);
    // Comes last: through refresh it touches the fields, the banner and both panels, which must
    // exist by then.
    retranslate();
}

PairingScreen::~PairingScreen() = default;

// Call this only with a locale controller: the click handlers use m_locale without a test.
QWidget* PairingScreen::buildLocaleSwitch(QWidget* parent) {
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("localeSwitch"));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* group = new QButtonGroup(box);
    group->setExclusive(true);
    // The lambda borrows local variables, as it runs only inside this function. The click handler
    // outlives it and so keeps its own copy of the code.
    const auto choice = [&](const QString& code) {
        auto* button = new QToolButton(box);
        button->setObjectName(QStringLiteral("locale-") + code);
        button->setText(code.toUpper());
        button->setCheckable(true);
        button->setCursor(Qt::PointingHandCursor);
        typography::label(12, 700).applyTo(button);
        setKitRole(button, "localeChoice");
        group->addButton(button);
        connect(button, &QToolButton::clicked, this, [this, code] {
            spawn(m_locale->setLocale(code), QStringLiteral("PairingScreen.setLocale"));
        });
        return button;
    };
    m_spanish = choice(QStringLiteral("es"));
    auto* dot = new QLabel(QStringLiteral("·"), box);  // l10n: same in both languages
    typography::label(12, 700, colors::textMuted).applyTo(dot);
    m_catalan = choice(QStringLiteral("ca"));
    row->addWidget(m_spanish);
    row->addWidget(dot);
    row->addWidget(m_catalan);
    return box;
}

// Spaces alone count as empty. The prefix "http" lets both http and https addresses through.
bool PairingScreen::canSubmit() const {
    return m_address->text().trimmed().startsWith(QLatin1String("http")) && !m_code->text().trimmed().isEmpty() &&
           !m_name->text().trimmed().isEmpty();
}

// Nothing is checked here: the Return handler and the button's action are both guarded by
// canSubmit. The form is left as it is, and the progress panel appears once the session reports
// the pairing status.
void PairingScreen::submit() {
    spawn(m_session.pair(m_name->text().trimmed(), m_code->text().trimmed(),
                         normalizeOrigin(m_address->text().trimmed())),
          QStringLiteral("PairingScreen.pair"));
}

// Puts back the address prefix rather than an empty field. Each change would emit textChanged and
// so call refresh, which is why refresh blocks the signals before calling this.
void PairingScreen::clearForm() {
    m_address->setText(kAddressStart);
    m_code->clear();
    m_name->clear();
}

void PairingScreen::changeEvent(QEvent* event) {
    // Arrives when a translator is installed or removed; the locale controller's own signal leads
    // only to refresh, which does not set the fixed texts.
    if (event->type() == QEvent::LanguageChange) retranslate();
    QWidget::changeEvent(event);
}

// The glow is centred at 30 % of the width and 20 % of the height. In a window of 1000 × 600 that
// is the point (300, 120) with a radius of 1000, and the colour fades to plain chrome at that
// distance.
void PairingScreen::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QRadialGradient backdrop(QPointF(width() * 0.3, height() * 0.2), std::max(width(), height()));
    backdrop.setColorAt(0, colors::chromeGlow);
    backdrop.setColorAt(1, colors::chrome);
    painter.fillRect(rect(), backdrop);
}

void PairingScreen::retranslate() {
    m_formTitle->setText(tr("Vincula este equipo"));
    m_formText->setText(tr("Introduce la URL del TPV y el código de un solo uso generado allí."));
    m_addressLabel->setText(tr("URL del TPV"));
    m_address->setPlaceholderText(tr("https://tpv.mirestaurante.es"));
    m_codeLabel->setText(tr("Código de vinculación"));
    m_nameLabel->setText(tr("Nombre de este equipo"));
    m_name->setPlaceholderText(tr("Ej. Caja 1, Barra…"));
    m_submit->setText(tr("Vincular equipo"));
    refresh();
}

void PairingScreen::refresh() {
    const SessionState& state = m_session.state();
    // A session that ended leaves a used code behind: the next pairing
    // starts afresh. When the server forgot this computer, the technician
    // pairs it again with the same server and name: those stay offered.
    const SessionStatus previous = m_lastStatus;
    // refresh also runs at each keystroke. Comparing with the stored status limits the clearing to
    // the moment the session becomes unauthenticated; otherwise typing would wipe the form again
    // and again.
    m_lastStatus = state.status;
    if (state.status == SessionStatus::unauthenticated && previous != SessionStatus::unauthenticated) {
        // The blockers last until the end of this block, so the new texts do not re-enter refresh;
        // canSubmit below reads them anyway.
        const QSignalBlocker address(m_address), code(m_code), name(m_name);
        clearForm();
        // With both values known only the code stays blank, and the button gets its action once
        // that is typed.
        if (state.agentForgotten && state.forgottenOrigin) m_address->setText(*state.forgottenOrigin);
        if (state.agentForgotten && state.forgottenAgentName) m_name->setText(*state.forgottenAgentName);
    }
    if (m_locale != nullptr) {
        const bool catalan = m_locale->state() == QLatin1String("ca");
        // The group is exclusive, so unchecking its checked button has no effect; checking the
        // other one does the switch, and the order of these two lines does not matter. setChecked
        // does not emit clicked, so setLocale is not called again.
        m_catalan->setChecked(catalan);
        m_spanish->setChecked(!catalan);
    }

    // The message is dereferenced below only when this holds, so an absent one must make it false.
    const bool error = state.status == SessionStatus::pairError && state.errorMessage.has_value();
    // The server forgot this computer: the form says why it is back.
    const bool forgotten = state.status == SessionStatus::unauthenticated && state.agentForgotten;
    m_error->setVisible(error || forgotten);
    m_error->setMessage(error       ? *state.errorMessage
                        : forgotten ? tr("El TPV ya no reconoce este equipo. Vincúlalo de nuevo con un código nuevo.")
                                    : QString());
    // Set anew at each refresh; an empty action leaves the button nothing to run while a field is
    // missing.
    if (canSubmit()) {
        m_submit->setAction([this] { submit(); });
    } else {
        m_submit->setAction({});
    }

    const bool pairing = state.status == SessionStatus::pairing;
    const bool loading = state.status == SessionStatus::loadingConfig;
    m_form->setVisible(!pairing && !loading);
    m_progress->setVisible(pairing || loading);
    m_spinner->setVisible(pairing);
    m_successMark->setVisible(loading);
    // In other statuses the panel is hidden, so its old texts can stay.
    if (pairing) {
        m_progressTitle->setText(tr("Vinculando con el centro…"));
        m_progressText->setText(tr("Confirmando credencial del agente"));
    } else if (loading) {
        m_progressTitle->setText(tr("Equipo vinculado"));
        m_progressText->setText(tr("Cargando impresoras y plantillas…"));
    }
}

}  // namespace vireo
