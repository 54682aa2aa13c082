/*
 * Builds a see-through page that scrolls inside its host, and brings a field into sight through
 * the scroll areas around it. Callers put their layout on the inner widget, which the scroll area
 * owns and resizes.
 */
#include "widgets/scroll_page.h"

#include <QVBoxLayout>

#include "theme/theme.h"

namespace vireo {

void revealAndFocus(QWidget* field) {
    // Goes on past the first match, since scroll areas can be nested; 48 px above and below the
    // field are kept in view too.
    for (QWidget* around = field->parentWidget(); around != nullptr; around = around->parentWidget()) {
        if (auto* scroll = qobject_cast<QScrollArea*>(around)) scroll->ensureWidgetVisible(field, 0, 48);
    }
    field->setFocus(Qt::OtherFocusReason);
}

ScrollPage::ScrollPage(QWidget* parent) : QScrollArea(parent) {
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    // Not a stop of its own on the Tab path: focusing a control inside
    // scrolls it into sight.
    setFocusPolicy(Qt::NoFocus);
    setKitRole(this, "scrollPage");
    auto* page = new QWidget();
    page->setObjectName(QStringLiteral("scrollPageContent"));
    page->setAutoFillBackground(false);
    setWidget(page);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
}

ScrollPage::~ScrollPage() = default;

ScrollPage* ScrollPage::filling(QWidget* host) {
    auto* scroll = new ScrollPage(host);
    // `host` must not have a layout yet: Qt refuses to install a second one.
    auto* layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);
    return scroll;
}

}  // namespace vireo
