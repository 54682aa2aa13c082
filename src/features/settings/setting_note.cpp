/*
 * Makes a word-wrapped label in the secondary text colour, owned by `parent`; the caller sets the
 * text.
 */
#include "features/settings/setting_note.h"

#include <QLabel>

#include "theme/theme.h"

namespace vireo {

QLabel* settingNote(QWidget* parent, const char* name) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setWordWrap(true);
    typography::body(13, 400, colors::textSecondary).applyTo(label);
    return label;
}

}  // namespace vireo
