#pragma once

#include <functional>

#include "app/current_screen.h"

class QWidget;

namespace vireo {

class AppServices;

// Builds the screen of a navigation entry, or nullptr for one that has no
// screen of its own yet (the shell shows its name instead). The shell calls
// it every time an entry is shown: a screen starts afresh each time.
using ScreenFactory = std::function<QWidget*(AppScreen screen, QWidget* parent)>;

// The product's screens, over the application's services.
ScreenFactory productScreens(AppServices& services);

}  // namespace vireo
