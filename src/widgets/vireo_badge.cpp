#include "widgets/vireo_badge.h"

#include "theme/theme.h"

namespace vireo {

VireoBadge::VireoBadge(const QString& label, const QColor& color, const QColor& background, QWidget* parent)
    : QLabel(parent) {
    setTextFormat(Qt::PlainText);  // a printer's function or a server's word, never markup
    setText(label);
    setFont(typography::label(11.5, 700).font);
    // The colours come from the caller (a result's meaning), so this one look
    // is not in the application sheet.
    setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: 10px; padding: 4px 10px; }")
                      .arg(color.name(), background.name()));
}

VireoBadge::~VireoBadge() = default;

}  // namespace vireo
