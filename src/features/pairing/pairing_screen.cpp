#include "features/pairing/pairing_screen.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QRadialGradient>
#include <QVBoxLayout>

#include "app/session_controller.h"
#include "core/utils/origin.h"
#include "core/utils/unhandled.h"
#include "theme/theme.h"
#include "widgets/vireo_button.h"
#include "widgets/vireo_card.h"

namespace vireo {
namespace {

constexpr int kCardWidth = 440;
constexpr int kCardPadding = 28;

}  // namespace

PairingScreen::PairingScreen(SessionController& session, QWidget* parent)
    : QWidget(parent), m_session(session) {
    setObjectName(QStringLiteral("pairingScreen"));
    auto* outer = new QVBoxLayout(this);
    auto* card = new VireoCard(this, kCardPadding);
    card->setFixedWidth(kCardWidth);
    // Centred between stretches rather than by alignment: an aligned item is
    // given its preferred height, not the height its wrapped texts need at the
    // card's width, and a long error message would be cut off.
    auto* row = new QHBoxLayout();
    row->addStretch();
    row->addWidget(card);
    row->addStretch();
    outer->addStretch();
    outer->addLayout(row);
    outer->addStretch();

    auto* brand = new QHBoxLayout();
    auto* logo = new QLabel(card);
    logo->setPixmap(QPixmap(QStringLiteral(":/assets/images/vireo_logo.png"))
                        .scaled(34, 34, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    auto* names = new QVBoxLayout();
    auto* vireo = new QLabel(QStringLiteral("VIREO"), card);
    typography::heading(16).applyTo(vireo);
    m_subtitle = new QLabel(card);
    typography::label(10.5, 600, colors::textMuted).applyTo(m_subtitle);
    names->addWidget(vireo);
    names->addWidget(m_subtitle);
    brand->setSpacing(10);
    brand->addWidget(logo);
    brand->addLayout(names, 1);
    card->body()->addLayout(brand);
    card->body()->addSpacing(20);

    // The form.
    auto* form = new QWidget(card);
    m_form = form;
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    m_formTitle = new QLabel(form);
    typography::heading(21).applyTo(m_formTitle);
    m_formText = new QLabel(form);
    m_formText->setWordWrap(true);
    typography::body(13.5, 400, colors::textSecondary).applyTo(m_formText);
    m_errorBox = new QFrame(form);
    m_errorBox->setObjectName(QStringLiteral("pairingErrorBox"));
    m_errorBox->setStyleSheet(QStringLiteral("#pairingErrorBox { background: #FDECEC; border-radius: 8px; }"));
    auto* errorLayout = new QVBoxLayout(m_errorBox);
    errorLayout->setContentsMargins(12, 10, 12, 10);
    m_error = new QLabel(m_errorBox);
    m_error->setObjectName(QStringLiteral("pairingError"));
    m_error->setWordWrap(true);
    typography::body(13, 600, colors::danger).applyTo(m_error);
    errorLayout->addWidget(m_error);
    m_addressLabel = new QLabel(form);
    m_codeLabel = new QLabel(form);
    m_nameLabel = new QLabel(form);
    for (QLabel* label : {m_addressLabel, m_codeLabel, m_nameLabel}) typography::label().applyTo(label);
    m_address = new QLineEdit(QStringLiteral("https://"), form);
    m_address->setObjectName(QStringLiteral("serverAddress"));
    m_code = new QLineEdit(form);
    m_code->setObjectName(QStringLiteral("pairingCode"));
    m_code->setPlaceholderText(QStringLiteral("PAIR-XXXX"));
    m_code->setFont(typography::mono(17, colors::text, 600).font);
    m_code->setAlignment(Qt::AlignCenter);
    m_name = new QLineEdit(form);
    m_name->setObjectName(QStringLiteral("computerName"));
    m_submit = new VireoButton(QString(), VireoButton::Variant::primary, QChar(), form);
    m_submit->setObjectName(QStringLiteral("pairButton"));
    m_submit->setExpand(true);
    column->addWidget(m_formTitle);
    column->addWidget(m_formText);
    column->addSpacing(8);
    column->addWidget(m_errorBox);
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

    // The progress panel (pairing, then loading the configuration).
    auto* progress = new QWidget(card);
    m_progress = progress;
    progress->setMinimumHeight(220);
    auto* panel = new QVBoxLayout(progress);
    m_progressIcon = new QLabel(progress);
    m_progressIcon->setAlignment(Qt::AlignCenter);
    m_progressTitle = new QLabel(progress);
    m_progressTitle->setObjectName(QStringLiteral("progressTitle"));
    typography::heading(18).applyTo(m_progressTitle);
    m_progressText = new QLabel(progress);
    typography::body(13.5, 400, colors::textSecondary).applyTo(m_progressText);
    auto* bar = new QProgressBar(progress);
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setObjectName(QStringLiteral("pairingProgress"));
    panel->addStretch();
    panel->addWidget(m_progressIcon, 0, Qt::AlignHCenter);
    panel->addWidget(m_progressTitle, 0, Qt::AlignHCenter);
    panel->addWidget(m_progressText, 0, Qt::AlignHCenter);
    panel->addWidget(bar);
    panel->addStretch();
    card->body()->addWidget(progress);

    for (QLineEdit* field : {m_address, m_code, m_name}) {
        connect(field, &QLineEdit::textChanged, this, &PairingScreen::refresh);
        connect(field, &QLineEdit::returnPressed, this, [this] {
            if (canSubmit()) submit();
        });
    }
    connect(&m_session, &SessionController::stateChanged, this, &PairingScreen::refresh);
    refresh();
}

PairingScreen::~PairingScreen() = default;

bool PairingScreen::canSubmit() const {
    return m_address->text().trimmed().startsWith(QLatin1String("http")) && !m_code->text().trimmed().isEmpty() &&
           !m_name->text().trimmed().isEmpty();
}

void PairingScreen::submit() {
    spawn(m_session.pair(m_name->text().trimmed(), m_code->text().trimmed(),
                         normalizeOrigin(m_address->text().trimmed())),
          QStringLiteral("PairingScreen.pair"));
}

void PairingScreen::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) refresh();
    QWidget::changeEvent(event);
}

void PairingScreen::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QRadialGradient backdrop(QPointF(width() * 0.3, height() * 0.2), std::max(width(), height()));
    backdrop.setColorAt(0, QColor(0x0E3A57));
    backdrop.setColorAt(1, colors::chrome);
    painter.fillRect(rect(), backdrop);
}

void PairingScreen::showForm(bool form) {
    m_form->setVisible(form);
    m_progress->setVisible(!form);
}

void PairingScreen::refresh() {
    const SessionState& state = m_session.state();
    m_subtitle->setText(tr("AGENTE DE IMPRESIÓN"));
    m_formTitle->setText(tr("Vincula este equipo"));
    m_formText->setText(tr("Introduce la URL del TPV y el código de un solo uso generado allí."));
    m_addressLabel->setText(tr("URL del TPV"));
    m_address->setPlaceholderText(tr("https://tpv.mirestaurante.es"));
    m_codeLabel->setText(tr("Código de vinculación"));
    m_nameLabel->setText(tr("Nombre de este equipo"));
    m_name->setPlaceholderText(tr("Ej. Caja 1, Barra…"));
    m_submit->setText(tr("Vincular equipo"));

    const bool error = state.status == SessionStatus::pairError && state.errorMessage.has_value();
    // The server forgot this computer: the form says why it is back.
    const bool forgotten = state.status == SessionStatus::unauthenticated && state.agentForgotten;
    m_errorBox->setVisible(error || forgotten);
    m_error->setText(error       ? *state.errorMessage
                     : forgotten ? tr("El TPV ya no reconoce este equipo. Vincúlalo de nuevo con un código nuevo.")
                                 : QString());
    if (canSubmit()) {
        m_submit->setAction([this] { submit(); });
    } else {
        m_submit->setAction({});
    }

    if (state.status == SessionStatus::pairing) {
        m_progressIcon->setText(QString());
        m_progressIcon->hide();
        m_progressTitle->setText(tr("Vinculando con el centro…"));
        m_progressText->setText(tr("Confirmando credencial del agente"));
        showForm(false);
    } else if (state.status == SessionStatus::loadingConfig) {
        m_progressIcon->show();
        m_progressIcon->setText(QString(QChar(0xE5CA)));  // check
        m_progressIcon->setFont(iconFont(30));
        m_progressIcon->setFixedSize(56, 56);
        m_progressIcon->setStyleSheet(QStringLiteral("QLabel { color: #16A34A; background: #EAF7EE; border-radius: 28px; }"));
        m_progressTitle->setText(tr("Equipo vinculado"));
        m_progressText->setText(tr("Cargando impresoras y plantillas…"));
        showForm(false);
    } else {
        showForm(true);
    }
}

}  // namespace vireo
