#pragma once

class QLabel;
class QWidget;

namespace vireo {

// The grey explanation under a setting or a heading of the settings screen,
// named `name` for tests and screen readers.
QLabel* settingNote(QWidget* parent, const char* name);

}  // namespace vireo
