/*
 * Builds the splash as a styled backdrop with a child spinner centred by a layout.
 */
#include "features/shell/splash_screen.h"

#include <QVBoxLayout>

#include "theme/theme.h"
#include "widgets/spinner.h"

namespace vireo {

SplashScreen::SplashScreen(QWidget* parent) : QWidget(parent), m_spinner(new Spinner(36, this)) {
    setObjectName(QStringLiteral("splashScreen"));
    setKitRole(this, "chrome");
    // Without this attribute a QWidget subclass paints no style sheet background.
    setAttribute(Qt::WA_StyledBackground);
    auto* column = new QVBoxLayout(this);
    column->addWidget(m_spinner, 0, Qt::AlignCenter);
}

SplashScreen::~SplashScreen() = default;

}  // namespace vireo
