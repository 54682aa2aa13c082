#pragma once

#include <QString>

class QWidget;

namespace vireo {

struct ConfigWriteResult;

// Tells the operator, on `screen`'s window, how a configuration change
// ended: `savedText` on success, the screen's own text for a conflict (what
// to do next differs between a form and a deletion), the server's words for
// a refusal.
void showConfigWriteResult(QWidget* screen, const ConfigWriteResult& result, const QString& savedText,
                           const QString& conflictText);
// The conflict text of a screen whose draft is kept to be saved again.
QString saveAgainConflictText();
// Said when a screen is shown again and its edited draft was dropped because
// the configuration it was based on changed meanwhile.
void showDraftDiscarded(QWidget* screen);

}  // namespace vireo
