#pragma once

#include <QCoroTask>
#include <QDialog>
#include <QPointer>

#include "widgets/vireo_button.h"

class QHBoxLayout;
class QLabel;
class QVBoxLayout;

namespace vireo {

class DialogScrim;

// The kit's dialog: a white surface with the title shown once (in the
// surface, not in a title bar), the kit's margins and buttons, no minimise or
// maximise. While it is open the window beneath is dimmed and takes no input;
// a click on the dimmed window answers like "Cancelar" unless the dialog says
// otherwise. Buttons are added in reading order, the safe answer first.
class KitDialog : public QDialog {
    Q_OBJECT

public:
    explicit KitDialog(QWidget* parent);
    ~KitDialog() override;

    void setTitle(const QString& title);
    QLabel* titleLabel() const { return m_title; }
    // A small element at the end of the title's row (a progress indicator).
    void setTitleTrailing(QWidget* widget);
    QVBoxLayout* body() const { return m_body; }
    QHBoxLayout* buttonRow() const { return m_buttons; }
    // A button that closes the dialog with `answer`.
    VireoButton* addButton(const QString& label, VireoButton::Variant variant, int answer,
                           const QString& objectName);
    // Opens the dialog and waits for its answer (what `finished` carries;
    // Rejected when the dialog is deleted unanswered). Delete the dialog
    // after reading what it holds, not on close.
    QCoro::Task<int> ask();
    // Whether a click outside the dialog answers like "Cancelar" (default).
    void setClickOutsideCancels(bool cancels) { m_clickOutsideCancels = cancels; }
    // What a click on the dimmed window does (also for tests).
    void clickOutside();
    // The dimming layer while open (none when the dialog has no window).
    QWidget* scrim() const;

public Q_SLOTS:
    // Shows the dialog over its window and dims the window. Not modal in the
    // window system's sense: the layer keeps the window from input, so the
    // click on it can be heard.
    void open() override;
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    // Takes its natural size and stands in the middle of its window.
    void center();

private:

    QLabel* m_title;
    QHBoxLayout* m_titleRow;
    QVBoxLayout* m_body;
    QHBoxLayout* m_buttons;
    QPointer<DialogScrim> m_scrim;
    bool m_clickOutsideCancels = true;
};

}  // namespace vireo
