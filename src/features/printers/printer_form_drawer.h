#pragma once

#include <QWidget>
#include <functional>
#include <vector>

#include "core/models/drafts.h"
#include "core/models/printer_candidate.h"

class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace vireo {

class IconButton;
class ScrollPage;
class VireoButton;
class VireoChip;
class VireoSwitch;

namespace printers {
class MarginStepper;
class NumberField;
}  // namespace printers

// The drawer in which the operator types every value of one printer. It holds
// the draft and replaces it with a copy at every change. The printers screen
// places it against its right edge over a backdrop, checks validateAll() and
// sends draft() when saveRequested arrives, and reports a running
// save with setSaving.
class PrinterFormDrawer final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kWidth = 420;

    explicit PrinterFormDrawer(QWidget* parent = nullptr);
    ~PrinterFormDrawer() override;

    // Builds the fields again from `draft` (the text fields take their first
    // text from it) and the title for a new or an edited printer. The old
    // fields are deleted at once: call it from the screen's own actions, not
    // from a handler of draftChanged.
    void open(const PrinterDraft& draft, bool editing);
    const PrinterDraft& draft() const { return m_draft; }
    // Host and port of the centre's other printers: the form warns when the
    // one typed is among them.
    void setOtherPrinters(QList<PrinterCandidate> others);
    // Runs the name, host and port checks, shows every message and answers
    // whether all passed.
    bool validateAll();
    void setSaving(bool saving);
    // The name field takes the keyboard, its text selected.
    void focusFirstField();

Q_SIGNALS:
    void closeRequested();
    void saveRequested();
    void draftChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    // Tab stays in the form while it covers the screen.
    bool focusNextPrevChild(bool next) override;
    // Escape closes the form, as the close button does; Enter in a text field
    // saves it (neither while saving).
    void keyPressEvent(QKeyEvent* event) override;

private:
    // A chip and whether the draft holds its value.
    struct ChipBinding {
        VireoChip* chip;
        std::function<bool(const PrinterDraft&)> holds;
    };
    struct Choice {
        QString label;
        QString name;
        std::function<bool(const PrinterDraft&)> holds;
        std::function<void(PrinterDraft&)> apply;
    };
    // The three checked fields: their error line and whether the operator
    // has touched them.
    struct Checked {
        QLineEdit* edit = nullptr;
        QLabel* error = nullptr;
        bool touched = false;
        QString (*message)(const QString& text) = nullptr;  // empty when the text passes
    };

    QWidget* buildHeader();
    QWidget* buildFooter();
    QWidget* buildForm();
    QWidget* field(const QString& label, QWidget* control, QWidget* parent);
    QWidget* chipRow(std::vector<Choice> choices, Qt::Orientation orientation, QWidget* parent);
    QWidget* switchRow(const QString& label, VireoSwitch* toggle, QWidget* parent);
    QWidget* checkedField(Checked& checked, const QString& name, QWidget* parent);
    // Edits the draft in place and shows it.
    void change(const std::function<void(PrinterDraft&)>& edit);
    void refresh();
    // Shows the field's message; answers whether it passed.
    static bool check(const Checked& checked);
    void checkTouched();

    PrinterDraft m_draft;
    QList<PrinterCandidate> m_others;
    QLabel* m_addressTaken = nullptr;
    bool m_saving = false;
    QLabel* m_title;
    IconButton* m_close = nullptr;
    ScrollPage* m_scroll;
    VireoButton* m_cancel;
    VireoButton* m_save;

    // The form of one open; rebuilt by every open.
    QWidget* m_form = nullptr;
    Checked m_name;
    Checked m_host;
    Checked m_port;
    qint64 m_shownPort = 0;
    std::vector<ChipBinding> m_chips;
    QWidget* m_columnsRow = nullptr;
    printers::MarginStepper* m_leftMargin = nullptr;
    printers::MarginStepper* m_rightMargin = nullptr;
    printers::NumberField* m_copies = nullptr;
    printers::NumberField* m_blankLines = nullptr;
    VireoSwitch* m_drawerSwitch = nullptr;
    VireoSwitch* m_cutSwitch = nullptr;
};

}  // namespace vireo
