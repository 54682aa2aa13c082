#include "widgets/vireo_button.h"

#include "theme/theme.h"

namespace vireo {

VireoButton::VireoButton(const QString& label, Variant variant, QChar icon, QWidget* parent)
    : QPushButton(label, parent), m_variant(variant), m_icon(icon) {
    setFont(typography::body(13.5, 600).font);
    setCursor(Qt::PointingHandCursor);
    // Reached with Tab (and then ringed); a click leaves no focus behind.
    setFocusPolicy(Qt::TabFocus);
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
    // Expanding takes up spare width in a layout; Maximum never grows past the size hint.
    setSizePolicy(expand ? QSizePolicy::Expanding : QSizePolicy::Maximum, QSizePolicy::Fixed);
}

void VireoButton::refresh() {
    const bool onColour = m_variant != Variant::ghost;
    // Without an action the application sheet draws it at 45 % opacity.
    setKitRole(this, m_variant == Variant::primary ? "primary" : m_variant == Variant::danger ? "danger" : "ghost");
    if (!m_icon.isNull()) {
        QIcon icon;
        addGlyph(icon, m_icon, onColour ? colors::surface : colors::textSecondary, 15);
        setIcon(icon);
    }
    setEnabled(static_cast<bool>(m_action));
}

}  // namespace vireo
