#include "features/shell/screen_error_box.h"

#include <QLabel>
#include <QVBoxLayout>

#include "core/utils/error_info.h"
#include "core/utils/unhandled.h"
#include "theme/theme.h"

namespace vireo {

ScreenErrorBox::ScreenErrorBox(const QString& error, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("errorBox"));
    setAttribute(Qt::WA_StyledBackground);
    QPalette tint = palette();
    tint.setColor(QPalette::Window, colors::dangerTint);
    setPalette(tint);
    setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);  // 12 pt
    // Deliberately plain and untranslated: it shows only when the interface
    // itself failed, for whoever reads the logs with the operator.
    auto* text = new QLabel(QStringLiteral("Error de interfaz: ") + error, this);  // l10n: same in both languages
    text->setObjectName(QStringLiteral("errorBoxText"));
    text->setWordWrap(true);
    typography::body(15, 400, colors::danger).applyTo(text);  // 11 pt
    layout->addWidget(text, 0, Qt::AlignTop | Qt::AlignLeft);
    layout->addStretch();
}

ScreenErrorBox::~ScreenErrorBox() = default;

QWidget* buildScreen(const std::function<QWidget*()>& build, QWidget* parent) {
    try {
        return build();
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        reportUnhandled(failure, QStringLiteral("construcción de una pantalla"));
        return new ScreenErrorBox(ErrorInfo::from(failure).text, parent);
    }
}

}  // namespace vireo
