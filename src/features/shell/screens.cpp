/*
 * Draws what the shell shows when no working screen is there: starting up, configuration failed,
 * screen not built, or screen construction threw. The splash paints itself from an angle that its
 * ticker advances; the configuration screen keeps no copy of the error and reads the session state
 * again on each refresh. buildScreen() is where an exception thrown by a screen's constructor
 * becomes a visible box.
 */
#include "features/shell/screens.h"

#include <QDateTime>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/session_controller.h"
#include "core/utils/error_info.h"
#include "core/utils/unhandled.h"
#include "theme/theme.h"
#include "widgets/visible_ticker.h"

namespace vireo {

// Qt measures arcs in sixteenths of a degree, counter-clockwise, hence the factor 16 and the minus
// sign: a growing angle turns the arc clockwise. At angle 12 it starts at -192. The 270 degree
// sweep leaves a quarter open, so the turning can be seen.
void paintSpinner(QPainter& painter, const QPointF& centre, qreal radius, int angle) {
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(colors::brand, 4, Qt::SolidLine, Qt::RoundCap);
    painter.setPen(pen);
    painter.drawArc(QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius), -angle * 16, 270 * 16);
}

SplashScreen::SplashScreen(QWidget* parent)
    : QWidget(parent), m_spinner(new VisibleTicker(this, kSpinnerFrame, [this] {
          // The modulo keeps the angle between 0 and 348: thirty steps of 12 degrees make a turn,
          // and 348 + 12 gives 0 again.
          m_angle = (m_angle + kSpinnerStep) % 360;
          update();
      })) {
    setObjectName(QStringLiteral("splashScreen"));
}

SplashScreen::~SplashScreen() = default;

void SplashScreen::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), colors::chrome);
    paintSpinner(painter, QRectF(rect()).center(), 18, m_angle);
}

// The session is held by reference and must outlive this screen. The label texts are left to
// refresh(), called last because the state may have been set before the signal was connected.
ConfigErrorScreen::ConfigErrorScreen(SessionController& session, QWidget* parent)
    : QWidget(parent), m_session(session), m_title(new QLabel(this)), m_message(new QLabel(this)),
      m_nextAttempt(new QLabel(this)), m_retry(new QPushButton(this)) {
    setObjectName(QStringLiteral("configErrorScreen"));
    auto* column = new QVBoxLayout(this);
    auto* icon = new QLabel(QString(QChar(0xE648)), this);  // signal_wifi_off
    icon->setFont(iconFont(48));
    icon->setStyleSheet(QStringLiteral("color: #DC2626;"));
    m_title->setObjectName(QStringLiteral("configErrorTitle"));
    typography::heading(20).applyTo(m_title);
    m_message->setObjectName(QStringLiteral("configErrorMessage"));
    m_message->setWordWrap(true);
    m_message->setFixedWidth(480);  // a wrapped label centred in a column needs a width of its own
    typography::body(14, 400, colors::textSecondary).applyTo(m_message);
    m_nextAttempt->setObjectName(QStringLiteral("configErrorNextAttempt"));
    typography::body(12.5, 400, colors::textSecondary).applyTo(m_nextAttempt);
    m_retry->setObjectName(QStringLiteral("retryButton"));
    m_retry->setCursor(Qt::PointingHandCursor);
    m_retry->setFont(typography::body(14.5, 600).font);
    m_retry->setStyleSheet(QStringLiteral("QPushButton { background: #0087CC; color: white; border: none;"
                                          " border-radius: 8px; padding: 11px 20px; }"));
    for (QLabel* label : {icon, m_title, m_message, m_nextAttempt}) label->setAlignment(Qt::AlignCenter);
    column->addStretch();
    column->addWidget(icon, 0, Qt::AlignHCenter);
    column->addWidget(m_title, 0, Qt::AlignHCenter);
    column->addWidget(m_message, 0, Qt::AlignHCenter);
    column->addWidget(m_nextAttempt, 0, Qt::AlignHCenter);
    column->addSpacing(12);
    column->addWidget(m_retry, 0, Qt::AlignHCenter);
    column->addStretch();
    // The click does not wait for the reload; a new state reaches the labels through stateChanged.
    connect(m_retry, &QPushButton::clicked, this,
            [this] { spawn(m_session.reloadConfig(), QStringLiteral("ConfigErrorScreen.retry")); });
    connect(&m_session, &SessionController::stateChanged, this, &ConfigErrorScreen::refresh);
    refresh();
}

ConfigErrorScreen::~ConfigErrorScreen() = default;

// Texts are translated at the moment they are set, so a language change has to set them again.
void ConfigErrorScreen::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) refresh();
    QWidget::changeEvent(event);
}

void ConfigErrorScreen::refresh() {
    m_title->setText(tr("No se pudo cargar la configuración"));
    // The fallback covers a missing message, not an empty one.
    m_message->setText(m_session.state().errorMessage.value_or(tr("Error desconocido.")));
    const std::optional<QDateTime>& next = m_session.state().nextRetryAt;
    m_nextAttempt->setVisible(next.has_value());
    m_nextAttempt->setText(next ? tr("Se volverá a intentar automáticamente a las %1.")
                                      .arg(next->toString(QStringLiteral("HH:mm:ss")))
                                : QString());
    m_retry->setText(tr("Reintentar"));
}

ErrorBox::ErrorBox(const QString& error, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("errorBox"));
    // A QWidget subclass needs this attribute to paint a style sheet background; the id selector
    // below keeps the colour off the label inside.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#errorBox { background: #FDECEC; }"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);  // 12 pt
    auto* text = new QLabel(QStringLiteral("Error de interfaz: ") + error, this);
    text->setObjectName(QStringLiteral("errorBoxText"));
    text->setWordWrap(true);
    typography::body(15, 400, colors::danger).applyTo(text);  // 11 pt
    layout->addWidget(text, 0, Qt::AlignTop | Qt::AlignLeft);
    layout->addStretch();
}

ErrorBox::~ErrorBox() = default;

// A null result from build() is passed on unchanged; an exception of any type leads to the box.
// The failure is captured once and serves both the report and the text shown.
QWidget* buildScreen(const std::function<QWidget*()>& build, QWidget* parent) {
    try {
        return build();
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        reportUnhandled(failure, QStringLiteral("construcción de una pantalla"));
        return new ErrorBox(ErrorInfo::from(failure).text, parent);
    }
}

PlaceholderScreen::PlaceholderScreen(QWidget* parent) : QWidget(parent), m_name(new QLabel(this)) {
    setObjectName(QStringLiteral("placeholderScreen"));
    m_name->setObjectName(QStringLiteral("placeholderName"));
    typography::heading(25).applyTo(m_name);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(44, 36, 44, 36);
    column->addWidget(m_name);
    column->addStretch();
}

PlaceholderScreen::~PlaceholderScreen() = default;

// The name is kept as given, so after a language change the caller has to pass the new one.
void PlaceholderScreen::setName(const QString& name) { m_name->setText(name); }

}  // namespace vireo
