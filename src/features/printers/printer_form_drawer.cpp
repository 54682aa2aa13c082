/*
 * Builds and runs the form for adding or editing a printer, around one draft held in m_draft. open
 * replaces the draft and builds new controls from it. Almost every edit goes through change, which
 * alters the draft, brings the controls in line with refresh, rechecks the touched fields and then
 * emits draftChanged. The drawer saves nothing itself: it emits saveRequested and closeRequested,
 * and the owner answers with calls such as validateAll and setSaving.
 */
#include "features/printers/printer_form_drawer.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "features/printers/margin_stepper.h"
#include "features/printers/number_field.h"
#include "features/printers/printer_host_rules.h"
#include "theme/status_meta.h"
#include "theme/theme.h"
#include "widgets/focus_trap.h"
#include "widgets/divider.h"
#include "widgets/icon_button.h"
#include "widgets/scroll_page.h"
#include "widgets/vireo_button.h"
#include "widgets/vireo_chip.h"
#include "widgets/vireo_switch.h"

namespace vireo {

using printers::MarginStepper;
using printers::NumberField;
using Draft = PrinterDraft;

namespace {

constexpr QChar kCloseGlyph(0xE5CD);  // close
constexpr int kSideMargin = 24;

// The helpers outside the class use PrinterFormDrawer::tr so that their texts are looked up in the
// same translation context as the form's.
QString required() {
    return PrinterFormDrawer::tr("Este campo es obligatorio.");
}

// The message functions share one contract: an empty result means the text passes. check relies on
// it both to hide the label and to report success. Here a name of spaces alone counts as missing.
QString nameMessage(const QString& text) {
    return text.trimmed().isEmpty() ? required() : QString();
}

QString hostMessage(const QString& text) {
    const QString host = text.trimmed();
    // Tested before the format, so that an empty field is called required and not invalid.
    if (host.isEmpty()) return required();
    if (!printers::isValidHost(host))
        return PrinterFormDrawer::tr("Introduce una IP (v4 o v6) o un nombre de host válido.");
    return {};
}

QString portMessage(const QString& text) {
    bool ok = false;
    const qint64 port = text.trimmed().toLongLong(&ok);
    // Surrounding spaces are accepted. "0", "65536", "abc" and an empty text all get the same
    // message, since the range also tells what is expected.
    if (ok && port >= 1 && port <= 65535) return {};
    return PrinterFormDrawer::tr("El puerto debe ser un número entre 1 y 65535.");
}

QLabel* caption(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    typography::label().applyTo(label);
    return label;
}

QVBoxLayout* column(QWidget* widget, int spacing) {
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

}  // namespace

PrinterFormDrawer::PrinterFormDrawer(QWidget* parent)
    : QWidget(parent),
      m_title(new QLabel(this)),
      m_scroll(new ScrollPage(this)),
      m_cancel(new VireoButton(QString(), VireoButton::Variant::ghost, {}, this)),
      m_save(new VireoButton(QString(), VireoButton::Variant::primary, {}, this)) {
    setObjectName(QStringLiteral("printerFormDrawer"));
    auto* layout = column(this, 0);
    layout->addWidget(buildHeader());
    layout->addWidget(new Divider(Divider::Tone::light, this));
    // With the bar always present, the form keeps its width when an error or the columns row makes
    // it longer.
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Gives the page the layout that open later adds each new form to.
    column(m_scroll->page(), 0);
    layout->addWidget(m_scroll, 1);
    layout->addWidget(new Divider(Divider::Tone::light, this));
    layout->addWidget(buildFooter());
    // Builds a first, empty form at once, so that the pointers to fields and controls are set
    // before other methods use them. It comes last because open needs m_close from buildHeader.
    open(Draft(), false);
}

PrinterFormDrawer::~PrinterFormDrawer() = default;

QWidget* PrinterFormDrawer::buildHeader() {
    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(kSideMargin, 16, 16, 16);
    m_title->setObjectName(QStringLiteral("formTitle"));
    typography::heading(18).applyTo(m_title);
    row->addWidget(m_title, 1);
    m_close = new IconButton(kCloseGlyph, IconButton::Tone::normal, header, 22);
    m_close->setObjectName(QStringLiteral("formClose"));
    connect(m_close, &IconButton::clicked, this, &PrinterFormDrawer::closeRequested);
    row->addWidget(m_close);
    return header;
}

QWidget* PrinterFormDrawer::buildFooter() {
    auto* footer = new QWidget(this);
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(kSideMargin, 14, kSideMargin, 14);
    row->setSpacing(12);
    m_cancel->setObjectName(QStringLiteral("formCancel"));
    m_save->setObjectName(QStringLiteral("formSave"));
    // The actions stay for the drawer's life (the screen may change the
    // saving state from inside a click); a running save disables the buttons.
    m_cancel->setAction([this] { Q_EMIT closeRequested(); });
    m_save->setAction([this] { Q_EMIT saveRequested(); });
    for (VireoButton* button : {m_cancel, m_save}) {
        button->setExpand(true);
        row->addWidget(button, 1);
    }
    return footer;
}

// The draft is copied in, so the caller's own is not changed by editing. The form is rebuilt on
// each call, which also renews its texts in the current language.
void PrinterFormDrawer::open(const Draft& draft, bool editing) {
    m_draft = draft;
    m_title->setText(editing ? tr("Editar impresora") : tr("Añadir impresora"));
    m_cancel->setText(tr("Cancelar"));
    m_close->setToolTip(tr("Cerrar"));
    // Reapplies the present state, because setSaving is also what gives the save button its text.
    setSaving(m_saving);
    // Closing the form discards its fields; the next open starts from the
    // draft it is given.
    delete m_form;
    // The bindings point at chips that were deleted with the old form. refresh would follow them
    // if they stayed.
    m_chips.clear();
    // Assigning a whole new record also clears touched and the old pointers, so a reopened form
    // starts without error messages. It has to happen before buildForm, which fills in edit and
    // error.
    m_name = {.message = nameMessage};
    m_host = {.message = hostMessage};
    m_port = {.message = portMessage};
    m_form = buildForm();
    m_scroll->page()->layout()->addWidget(m_form);
    // A layout would show it only after the event loop turns; the drawer may
    // already be on screen.
    m_form->show();
    // Selects the chips and sets the visibility of the warning and the columns row, which
    // buildForm leaves undecided.
    refresh();
}

// Creates the controls from m_draft in the order shown and connects each to change. The initial
// setText calls do not emit textEdited, so filling the form does not count as editing it.
QWidget* PrinterFormDrawer::buildForm() {
    auto* form = new QWidget(m_scroll->page());
    form->setObjectName(QStringLiteral("printerForm"));
    auto* layout = column(form, 18);
    layout->setContentsMargins(kSideMargin, 20, kSideMargin, 24);

    QWidget* name = checkedField(m_name, QStringLiteral("printerName"), form);
    m_name.edit->setText(m_draft.name);
    m_name.edit->setPlaceholderText(tr("Caja principal"));
    connect(m_name.edit, &QLineEdit::textEdited, this, [this](const QString& text) {
        // Marked before change, whose recheck looks only at touched fields. A field is thus
        // checked from its first edit on, but not before.
        m_name.touched = true;
        change([text](Draft& d) { d.name = text; });
    });
    layout->addWidget(field(tr("Nombre visible"), name, form));

    // A Choice pairs a test on the draft with the edit that makes the test true. The chip stores
    // no value of its own, and the wire name gives it an object name that does not depend on the
    // language.
    const auto functionChoice = [](PrinterFunction value) {
        return Choice{printerFunctionLabel(printerFunctionToWire(value)),
                      QStringLiteral("chip-function-") + printerFunctionToWire(value),
                      [value](const Draft& d) { return d.function == value; },
                      [value](Draft& d) { d.function = value; }};
    };
    layout->addWidget(field(
        tr("Función"),
        chipRow({functionChoice(PrinterFunction::caja), functionChoice(PrinterFunction::cocina),
                 functionChoice(PrinterFunction::barra)},
                Qt::Horizontal, form),
        form));

    QWidget* host = checkedField(m_host, QStringLiteral("printerHost"), form);
    m_host.edit->setText(m_draft.host);
    m_host.edit->setPlaceholderText(tr("192.168.1.50, fe80::1 o impresora.local"));
    m_host.edit->setFont(typography::mono(14).font);
    connect(m_host.edit, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_host.touched = true;
        change([text](Draft& d) { d.host = text; });
    });
    layout->addWidget(field(tr("Dirección IP / host"), host, form));

    QWidget* port = checkedField(m_port, QStringLiteral("printerPort"), form);
    // Remembers the number last written to the field, so that refresh rewrites the text only when
    // the draft's port differs from it.
    m_shownPort = m_draft.port;
    m_port.edit->setText(QString::number(m_shownPort));
    m_port.edit->setPlaceholderText(QStringLiteral("9100"));
    m_port.edit->setFont(typography::mono(14).font);
    m_port.edit->setInputMethodHints(Qt::ImhDigitsOnly);
    connect(m_port.edit, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_port.touched = true;
        bool ok = false;
        const qint64 typed = text.trimmed().toLongLong(&ok);
        // A number goes into the draft even when it is out of range, and the check then shows the
        // message. Text that is no number leaves the draft's last port in place, but the check
        // must still run: "91x" shows the error while the draft keeps the port it had.
        if (ok) {
            change([typed](Draft& d) { d.port = typed; });
        } else {
            checkTouched();
        }
    });
    layout->addWidget(field(tr("Puerto"), port, form));
    // A warning, not a refusal: two queues on one printer can be meant.
    m_addressTaken = new QLabel(tr("Otra impresora del centro ya usa esta dirección y puerto."), form);
    m_addressTaken->setObjectName(QStringLiteral("printerAddressTaken"));
    m_addressTaken->setWordWrap(true);
    typography::body(12, 600, colors::warning).applyTo(m_addressTaken);
    layout->addWidget(m_addressTaken);

    // A draft with a width that is not offered here leaves all three chips unselected until one is
    // chosen.
    const auto widthChoice = [](qint64 mm) {
        return Choice{QString::number(mm) + QStringLiteral(" mm"),  // l10n: a unit
                      QStringLiteral("chip-width-%1").arg(mm),
                      [mm](const Draft& d) { return d.widthMm == mm; },
                      [mm](Draft& d) { d.widthMm = mm; }};
    };
    layout->addWidget(field(
        tr("Ancho de papel"),
        chipRow({widthChoice(50), widthChoice(58), widthChoice(80)}, Qt::Horizontal, form), form));

    const auto columnsChoice = [](qint64 count) {
        return Choice{QString::number(count),
                      QStringLiteral("chip-columns-%1").arg(count),
                      [count](const Draft& d) { return d.columns == count; },
                      [count](Draft& d) { d.columns = count; }};
    };
    m_columnsRow =
        field(tr("Columnas"), chipRow({columnsChoice(42), columnsChoice(48)}, Qt::Horizontal, form),
              form);
    m_columnsRow->setObjectName(QStringLiteral("columnsRow"));
    layout->addWidget(m_columnsRow);

    const QString marginHelp =
        tr("Solo si el papel sale descuadrado hacia un lado. 0 = sin ajuste.");
    // Builds one margin block for either side; setter is a pointer to the draft field it edits.
    // The outer lambda may capture by reference because it runs only inside buildForm. The
    // connected one outlives it and so copies setter.
    const auto marginField = [&](const QString& label, const QString& stepperName, qint64 dots,
                                 auto setter) {
        auto* box = new QWidget(form);
        auto* boxLayout = column(box, 8);
        auto* help = new QLabel(marginHelp, box);
        help->setWordWrap(true);
        typography::body(12, 400, colors::textMuted).applyTo(help);
        boxLayout->addWidget(help);
        auto* stepper = new MarginStepper(stepperName, dots, box);
        connect(stepper, &MarginStepper::valueRequested, this, [this, setter](qint64 value) {
            // Closes the stepper's round trip: the request changes the draft, and refresh hands
            // the value back through setValue, which moves the number on screen.
            change([setter, value](Draft& d) { d.*setter = value; });
        });
        boxLayout->addWidget(stepper);
        layout->addWidget(field(label, box, form));
        return stepper;
    };
    m_leftMargin = marginField(tr("Margen izquierdo"), QStringLiteral("marginLeft"),
                               m_draft.leftMarginDots, &PrinterDraft::leftMarginDots);
    m_rightMargin = marginField(tr("Margen derecho"), QStringLiteral("marginRight"),
                                m_draft.rightMarginDots, &PrinterDraft::rightMarginDots);

    auto* numbers = new QHBoxLayout();
    numbers->setSpacing(12);
    // Typing 150 here puts 99 in the draft. refresh gives that 99 back to the field, which shows
    // it once focus leaves.
    m_copies = new NumberField(tr("Copias"), m_draft.defaultCopies, 1, 99, form);
    m_copies->edit()->setObjectName(QStringLiteral("defaultCopies"));
    connect(m_copies, &NumberField::valueChanged, this,
            [this](qint64 v) { change([v](Draft& d) { d.defaultCopies = v; }); });
    m_blankLines =
        new NumberField(tr("Líneas en blanco al pie"), m_draft.footerBlankLines, 0, 20, form);
    m_blankLines->edit()->setObjectName(QStringLiteral("footerBlankLines"));
    connect(m_blankLines, &NumberField::valueChanged, this,
            [this](qint64 v) { change([v](Draft& d) { d.footerBlankLines = v; }); });
    numbers->addWidget(m_copies, 1);
    numbers->addWidget(m_blankLines, 1);
    layout->addLayout(numbers);

    layout->addWidget(new Divider(Divider::Tone::light, form));

    m_drawerSwitch = new VireoSwitch(m_draft.drawerEnabled, form);
    m_drawerSwitch->setObjectName(QStringLiteral("drawerSwitch"));
    connect(m_drawerSwitch, &VireoSwitch::toggled, this,
            [this](bool on) { change([on](Draft& d) { d.drawerEnabled = on; }); });
    layout->addWidget(switchRow(tr("Abrir cajón"), m_drawerSwitch, form));
    m_cutSwitch = new VireoSwitch(m_draft.cutEnabled, form);
    m_cutSwitch->setObjectName(QStringLiteral("cutSwitch"));
    connect(m_cutSwitch, &VireoSwitch::toggled, this,
            [this](bool on) { change([on](Draft& d) { d.cutEnabled = on; }); });
    layout->addWidget(switchRow(tr("Cortar papel"), m_cutSwitch, form));

    const auto profileChoice = [](PrinterProfile value, const QString& label) {
        return Choice{label,
                      QStringLiteral("chip-profile-") + printerProfileToWire(value),
                      [value](const Draft& d) { return d.profile == value; },
                      [value](Draft& d) { d.profile = value; }};
    };
    layout->addWidget(
        field(tr("Perfil de impresión"),
              chipRow({profileChoice(PrinterProfile::soloTexto, tr("Solo texto")),
                       profileChoice(PrinterProfile::termica, tr("Térmica")),
                       profileChoice(PrinterProfile::termicaLogo, tr("Térmica + logo del centro"))},
                      Qt::Vertical, form),
              form));
    // Takes up spare height below the last row, so the fields are not pulled apart in a tall
    // drawer.
    layout->addStretch();
    return form;
}

QWidget* PrinterFormDrawer::field(const QString& label, QWidget* control, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* layout = column(box, 6);
    QLabel* text = caption(label, box);
    layout->addWidget(text);
    control->setParent(box);
    // The caption can be the buddy of a direct line edit only. A checkedField arrives as a box
    // with the edit inside, and chip rows and margin blocks match neither branch below.
    layout->addWidget(control);
    // A text field is named by its caption (what a screen reader says on it).
    if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        text->setBuddy(edit);
    } else if (auto* inner = control->findChild<QLineEdit*>()) {
        // Under its message line, not beside the caption: named directly.
        inner->setAccessibleName(label);
    }
    return box;
}

// Fills edit and error in the record passed in, so callers can use checked.edit only after this
// call. The message label is named after the field: "printerHost" gets "printerHostError".
QWidget* PrinterFormDrawer::checkedField(Checked& checked, const QString& name, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* layout = column(box, 4);
    checked.edit = new QLineEdit(box);
    checked.edit->setObjectName(name);
    layout->addWidget(checked.edit);
    checked.error = new QLabel(box);
    checked.error->setObjectName(name + QStringLiteral("Error"));
    checked.error->setWordWrap(true);
    typography::body(12, 400, colors::danger).applyTo(checked.error);
    checked.error->hide();
    layout->addWidget(checked.error);
    return box;
}

// Makes one chip for each choice and registers it in m_chips, through which refresh shows the
// selection. A click changes only the draft, and the chips follow from that.
QWidget* PrinterFormDrawer::chipRow(std::vector<Choice> choices, Qt::Orientation orientation,
                                    QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QBoxLayout(
        orientation == Qt::Horizontal ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom, row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    for (Choice& choice : choices) {
        auto* chip = new VireoChip(choice.label, false, row);
        chip->setObjectName(choice.name);
        chip->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // One per line, the labels read down a left edge.
        if (orientation == Qt::Vertical) setKitRole(chip, "chipListItem");
        // Choosing the chip the draft already holds changes nothing.
        connect(chip, &VireoChip::clicked, this,
                [this, holds = choice.holds, apply = choice.apply] {
                    if (!holds(m_draft)) change(apply);
                });
        layout->addWidget(chip, 1);
        // The move comes after the connection has taken its copy of holds. In the other order the
        // click handler would be left with an emptied function.
        m_chips.push_back({chip, std::move(choice.holds)});
    }
    return row;
}

QWidget* PrinterFormDrawer::switchRow(const QString& label, VireoSwitch* toggle, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* text = new QLabel(label, row);
    typography::body(13.5).applyTo(text);
    text->setBuddy(toggle);  // a screen reader names the switch by it
    layout->addWidget(text, 1);
    toggle->setParent(row);
    layout->addWidget(toggle);
    return row;
}

void PrinterFormDrawer::focusFirstField() {
    m_name.edit->setFocus(Qt::OtherFocusReason);
    // With the text selected, typing replaces the whole name.
    m_name.edit->selectAll();
}

bool PrinterFormDrawer::focusNextPrevChild(bool next) {
    // The drawer's own focus movement is tried first, and Qt's normal tab order takes over only
    // when that returns false.
    return moveFocusWithin(this, next) || QWidget::focusNextPrevChild(next);
}

// The one way from a control to the draft. refresh runs before checkTouched because it may rewrite
// the port's text, which the check reads. The signal comes last, so listeners find draft, controls
// and messages in agreement.
void PrinterFormDrawer::change(const std::function<void(PrinterDraft&)>& edit) {
    edit(m_draft);
    refresh();
    checkTouched();
    Q_EMIT draftChanged();
}

void PrinterFormDrawer::setOtherPrinters(QList<PrinterCandidate> others) {
    m_others = std::move(others);
    // Updates the warning at once, without waiting for an edit. draftChanged is not emitted, as
    // the draft is the same.
    if (m_addressTaken != nullptr) refresh();
}

// Carries the draft to the controls and does not touch the draft. The name and host texts are left
// alone, since the operator may be typing in them.
void PrinterFormDrawer::refresh() {
    for (const ChipBinding& binding : m_chips) binding.chip->setSelected(binding.holds(m_draft));
    // The host is compared without surrounding spaces, so a padded address still raises the
    // warning.
    m_addressTaken->setVisible(m_others.contains(PrinterCandidate{m_draft.host.trimmed(), int(m_draft.port)}));
    // The column choice is offered for 80 mm paper only. Hiding the row leaves the draft's columns
    // value as it was.
    m_columnsRow->setVisible(m_draft.widthMm == 80);
    // The port field is the one text field that follows the draft: a new
    // port starts its text over.
    if (m_draft.port != m_shownPort) {
        m_shownPort = m_draft.port;
        // setText does not emit textEdited, so this write does not run the port's handler again.
        m_port.edit->setText(QString::number(m_shownPort));
    }
    m_leftMargin->setValue(m_draft.leftMarginDots);
    m_rightMargin->setValue(m_draft.rightMarginDots);
    // For the two number fields this only stores the value; their text waits until focus leaves.
    m_copies->setValue(m_draft.defaultCopies);
    m_blankLines->setValue(m_draft.footerBlankLines);
    m_drawerSwitch->setValue(m_draft.drawerEnabled);
    m_cutSwitch->setValue(m_draft.cutEnabled);
}

// Judges the text on screen and not the draft. That matters for the port, where the draft can hold
// a valid 9100 while the field reads "abc".
bool PrinterFormDrawer::check(const Checked& checked) {
    const QString message = checked.message(checked.edit->text());
    checked.error->setText(message);
    checked.error->setVisible(!message.isEmpty());
    return message.isEmpty();
}

void PrinterFormDrawer::checkTouched() {
    for (const Checked* checked : {&m_name, &m_host, &m_port}) {
        if (checked->touched) check(*checked);
    }
}

// Tells whether the form may be saved, and marks all three fields as touched, so that untouched
// ones show their messages too and are rechecked on later changes.
bool PrinterFormDrawer::validateAll() {
    Checked* firstFailing = nullptr;
    for (Checked* checked : {&m_name, &m_host, &m_port}) {
        checked->touched = true;
        // check stands first in the condition so that it runs for every field. With the operands
        // swapped, the fields after the first failure would not get their messages.
        if (!check(*checked) && firstFailing == nullptr) firstFailing = checked;
    }
    // The operator is taken to what stops the save, its message under it.
    if (firstFailing != nullptr) revealAndFocus(firstFailing->edit);
    return firstFailing == nullptr;
}

// Stores the state as well as showing it, because keyPressEvent reads m_saving: disabled buttons
// alone would not stop Escape and Enter.
void PrinterFormDrawer::setSaving(bool saving) {
    m_saving = saving;
    m_cancel->setEnabled(!saving);
    m_save->setEnabled(!saving);
    m_save->setText(saving ? tr("Guardando…") : tr("Guardar"));
}

void PrinterFormDrawer::keyPressEvent(QKeyEvent* event) {
    // While a save runs, Escape falls through to the base class and does not ask to close.
    if (event->key() == Qt::Key_Escape && !m_saving) {
        Q_EMIT closeRequested();
        return;
    }
    // Enter in a text field submits the form, as its button does.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Reached because a line edit passes Enter on to its parents. It covers the number fields too,
    // since they also hold a QLineEdit. With focus on a chip or a switch, Enter is left to the
    // base class.
    if (enter && qobject_cast<QLineEdit*>(focusWidget()) != nullptr && !m_saving) {
        Q_EMIT saveRequested();
        return;
    }
    QWidget::keyPressEvent(event);
}

void PrinterFormDrawer::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), colors::surface);
    painter.setPen(colors::lines);
    // A line down the left edge sets the drawer off from what lies beside it. It is drawn after
    // the fill, which would otherwise cover it.
    painter.drawLine(0, 0, 0, height());
}

}  // namespace vireo
