/*
 * Builds one centred column for a failed configuration load and keeps its words in step with the
 * session. The constructor creates and lays out the widgets once; refresh() then fills in the
 * texts and decides what is visible, first at construction and again on stateChanged and on a
 * language change. The two buttons leave the screen itself untouched: retry spawns the session's
 * reloadConfig(), and unpair only emits a signal that the owner of the screen must answer.
 */
#include "features/shell/config_error_screen.h"

#include <QDateTime>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "app/session_controller.h"
#include "core/utils/unhandled.h"
#include "theme/theme.h"
#include "widgets/vireo_button.h"

namespace vireo {

// Labels and buttons start without text, which refresh() supplies at the end. Qt deletes them with
// their parent, but m_session is only a reference, so the controller must outlive the screen.
ConfigErrorScreen::ConfigErrorScreen(SessionController& session, QWidget* parent)
    : QWidget(parent),
      m_session(session),
      m_title(new QLabel(this)),
      m_message(new QLabel(this)),
      m_nextAttempt(new QLabel(this)),
      m_origin(new QLabel(this)),
      m_retry(new VireoButton(QString(), VireoButton::Variant::primary, {}, this)),
      m_unpair(new VireoButton(QString(), VireoButton::Variant::ghost, {}, this)) {
    setObjectName(QStringLiteral("configErrorScreen"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    auto* icon = new QLabel(QString(QChar(0xE648)), this);  // signal_wifi_off
    // The character above is a glyph of the icon font; in an ordinary text font it would not draw
    // as this icon.
    icon->setFont(iconFont(48));
    QPalette iconColour = icon->palette();
    iconColour.setColor(QPalette::WindowText, colors::danger);
    icon->setPalette(iconColour);
    m_title->setObjectName(QStringLiteral("configErrorTitle"));
    m_title->setWordWrap(true);
    typography::heading(20).applyTo(m_title);
    m_message->setObjectName(QStringLiteral("configErrorMessage"));
    m_message->setWordWrap(true);
    // Wraps within the column, up to a comfortable reading width.
    m_message->setMaximumWidth(480);
    // The height hint acts as a lower bound here: the layout may give the message more height but
    // does not squeeze it below the hint.
    m_message->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    m_message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    typography::body(14, 400, colors::textSecondary).applyTo(m_message);
    m_nextAttempt->setObjectName(QStringLiteral("configErrorNextAttempt"));
    m_nextAttempt->setWordWrap(true);
    typography::body(12.5, 400, colors::textSecondary).applyTo(m_nextAttempt);
    m_origin->setObjectName(QStringLiteral("configErrorOrigin"));
    m_origin->setWordWrap(true);
    m_origin->setTextInteractionFlags(Qt::TextSelectableByMouse);
    typography::mono(12.5, colors::textSecondary).applyTo(m_origin);
    m_unpair->setObjectName(QStringLiteral("configErrorUnpair"));
    m_unpair->setAction([this] { Q_EMIT unpairRequested(); });
    m_retry->setObjectName(QStringLiteral("retryButton"));
    // The click handler does not wait for the reload; this screen learns of its outcome only
    // through stateChanged.
    m_retry->setAction([this] { spawn(m_session.reloadConfig(), QStringLiteral("ConfigErrorScreen.retry")); });
    for (QLabel* label : {icon, m_title, m_message, m_nextAttempt, m_origin}) label->setAlignment(Qt::AlignCenter);
    column->addStretch();
    column->addWidget(icon, 0, Qt::AlignHCenter);
    column->addWidget(m_title);
    // Centred between stretches, not by alignment: an aligned label is not
    // given the height its wrapped lines need.
    auto* messageRow = new QHBoxLayout();
    // The weights 1:100:1 give the message nearly all the width until its maximum stops it. A 300
    // px row leaves it about 294 px; a 1000 px row gives it 480 and about 260 on each side.
    messageRow->addStretch(1);
    messageRow->addWidget(m_message, 100);
    messageRow->addStretch(1);
    column->addLayout(messageRow);
    column->addWidget(m_nextAttempt);
    column->addWidget(m_origin);
    column->addSpacing(12);
    column->addWidget(m_retry, 0, Qt::AlignHCenter);
    column->addSpacing(6);
    column->addWidget(m_unpair, 0, Qt::AlignHCenter);
    column->addStretch();
    connect(&m_session, &SessionController::stateChanged, this, &ConfigErrorScreen::refresh);
    refresh();
}

ConfigErrorScreen::~ConfigErrorScreen() = default;

void ConfigErrorScreen::changeEvent(QEvent* event) {
    // The texts were translated when they were set, so a new language reaches them only by setting
    // them again.
    if (event->type() == QEvent::LanguageChange) refresh();
    QWidget::changeEvent(event);
}

void ConfigErrorScreen::refresh() {
    m_title->setText(tr("No se pudo cargar la configuración"));
    // The fallback is used only when the state carries no message at all.
    m_message->setText(m_session.state().errorMessage.value_or(tr("Error desconocido.")));
    const std::optional<QDateTime>& next = m_session.state().nextRetryAt;
    // A hidden label takes no room in the column, so without a planned retry the rows below move
    // up.
    m_nextAttempt->setVisible(next.has_value());
    m_nextAttempt->setText(next ? tr("Se volverá a intentar automáticamente a las %1.")
                                      .arg(next->toString(QStringLiteral("HH:mm:ss")))
                                : QString());
    m_retry->setText(tr("Reintentar"));
    // Which server is being tried: a wrong address is seen at once.
    const std::optional<AgentCredential>& credential = m_session.state().credential;
    // Origin and unpair button both depend on a stored credential: without one there is no server
    // to name and nothing to unpair, and only the retry is left.
    m_origin->setVisible(credential.has_value());
    m_origin->setText(credential ? tr("TPV: %1").arg(credential->origin) : QString());
    m_unpair->setVisible(credential.has_value());
    m_unpair->setText(tr("Desvincular equipo"));
}

}  // namespace vireo
