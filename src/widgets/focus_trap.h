#pragma once

class QWidget;

namespace vireo {

// Tab and Shift+Tab inside a panel that covers the rest of its window (a
// drawer over a dimmed screen): focus goes round the panel's own controls in
// reading order (top to bottom, then left to right) and never reaches what
// lies dimmed beneath it. Returns false when the panel has nothing to focus.
// Meant for a focusNextPrevChild override.
bool moveFocusWithin(QWidget* panel, bool next);

}  // namespace vireo
