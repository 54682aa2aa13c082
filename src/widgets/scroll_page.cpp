#include "widgets/scroll_page.h"

#include "theme/theme.h"

namespace vireo {

ScrollPage::ScrollPage(QWidget* parent) : QScrollArea(parent) {
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setKitRole(this, "scrollPage");
    auto* page = new QWidget();
    page->setObjectName(QStringLiteral("scrollPageContent"));
    page->setAutoFillBackground(false);
    setWidget(page);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
}

ScrollPage::~ScrollPage() = default;

}  // namespace vireo
