#pragma once

class QPushButton;
class QWidget;

namespace vireo {

// The trailing link of a dashboard card's header: brand-coloured text with a
// small chevron after it. The caller sets the text.
QPushButton* createCardLink(QWidget* parent);

}  // namespace vireo
