#include "features/shell/root_window.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/session_controller.h"
#include "core/utils/unhandled.h"

namespace vireo {

RootWindow::RootWindow(SessionController& session, QWidget* parent)
    : QWidget(parent), m_session(session), m_screen(new QLabel(this)), m_detail(new QLabel(this)),
      m_retry(new QPushButton(QStringLiteral("Reintentar"), this)) {
    setWindowTitle(QStringLiteral("Vireo — Agente de impresión"));
    setObjectName(QStringLiteral("rootWindow"));
    m_screen->setObjectName(QStringLiteral("screenName"));
    m_detail->setObjectName(QStringLiteral("screenDetail"));
    m_detail->setWordWrap(true);
    m_retry->setObjectName(QStringLiteral("retryButton"));
    auto* layout = new QVBoxLayout(this);
    layout->addStretch();
    layout->addWidget(m_screen, 0, Qt::AlignHCenter);
    layout->addWidget(m_detail, 0, Qt::AlignHCenter);
    layout->addWidget(m_retry, 0, Qt::AlignHCenter);
    layout->addStretch();
    resize(960, 640);
    connect(m_retry, &QPushButton::clicked, this,
            [this] { spawn(m_session.reloadConfig(), QStringLiteral("RootWindow.retry")); });
    connect(&m_session, &SessionController::stateChanged, this, &RootWindow::refresh);
    refresh();
}

RootWindow::~RootWindow() = default;

void RootWindow::refresh() {
    const SessionState& state = m_session.state();
    QString screen;
    switch (state.status) {
        case SessionStatus::bootstrapping: screen = QStringLiteral("Iniciando…"); break;
        case SessionStatus::unauthenticated:
        case SessionStatus::pairing:
        case SessionStatus::pairError:
        case SessionStatus::loadingConfig: screen = QStringLiteral("Pantalla de vinculación"); break;
        case SessionStatus::configError: screen = QStringLiteral("No se pudo cargar la configuración"); break;
        case SessionStatus::ready: screen = QStringLiteral("Panel"); break;
    }
    m_screen->setText(screen);
    QString detail = state.errorMessage.value_or(QString());
    if (state.status == SessionStatus::ready && state.config) {
        detail = state.config->centerName + QStringLiteral(" · ") + state.config->agentName;
    }
    m_detail->setText(detail);
    m_retry->setVisible(state.status == SessionStatus::configError);
}

}  // namespace vireo
