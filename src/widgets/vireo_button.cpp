#include "widgets/vireo_button.h"

#include <QPainter>

#include "theme/theme.h"

namespace vireo {

VireoButton::VireoButton(const QString& label, Variant variant, QChar icon, QWidget* parent)
    : QPushButton(label, parent), m_variant(variant), m_icon(icon) {
    setFont(typography::body(13.5, 600).font);
    setCursor(Qt::PointingHandCursor);
    connect(this, &QPushButton::clicked, this, [this] {
        if (m_action) m_action();
    });
    refresh();
}

VireoButton::~VireoButton() = default;

void VireoButton::setAction(std::function<void()> action) {
    m_action = std::move(action);
    refresh();
}

void VireoButton::setExpand(bool expand) {
    setSizePolicy(expand ? QSizePolicy::Expanding : QSizePolicy::Maximum, QSizePolicy::Fixed);
}

void VireoButton::refresh() {
    const bool primary = m_variant == Variant::primary;
    // Without an action the whole button is drawn at 45 % opacity.
    setStyleSheet(primary ? QStringLiteral("QPushButton { background: #0087CC; color: white; border: none;"
                                           " border-radius: 8px; padding: 11px 16px; }"
                                           "QPushButton:disabled { background: rgba(0,135,204,0.45);"
                                           " color: rgba(255,255,255,0.45); }")
                          : QStringLiteral("QPushButton { background: transparent; color: #516272;"
                                           " border: 1px solid #E3E8ED; border-radius: 8px; padding: 11px 16px; }"
                                           "QPushButton:disabled { color: rgba(81,98,114,0.45);"
                                           " border-color: rgba(227,232,237,0.45); }"));
    if (!m_icon.isNull()) {
        QPixmap glyph(15, 15);
        glyph.fill(Qt::transparent);
        QPainter painter(&glyph);
        painter.setFont(iconFont(15));
        painter.setPen(primary ? QColor(Qt::white) : colors::textSecondary);
        painter.drawText(glyph.rect(), Qt::AlignCenter, QString(m_icon));
        painter.end();
        setIcon(QIcon(glyph));
    }
    setEnabled(static_cast<bool>(m_action));
}

}  // namespace vireo
