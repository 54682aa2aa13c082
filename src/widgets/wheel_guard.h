#pragma once

class QWidget;

namespace vireo {

// A choice inside a scrolling page (a drop-down, a stepper) ignores the mouse
// wheel unless the operator gave it keyboard focus (Tab, a click — not the
// focus a window hands its first control): a wheel turn over it scrolls the page,
// as the operator meant, instead of changing the value under the pointer
// (which a later save would store). It also no longer takes focus from the
// wheel; a click or Tab gives it focus, after which the wheel works on it.
void scrollPastUnlessFocused(QWidget* field);

}  // namespace vireo
