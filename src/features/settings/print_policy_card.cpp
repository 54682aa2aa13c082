/*
 * Builds three sections of settings widgets once, in the constructor, and then only refills them.
 * show() keeps a copy of the configuration, the draft and the interface language, and redraw()
 * writes those copies into the widgets. An operator's change travels the other way: a widget's
 * signal reaches edit(), which emits a changed copy of the draft and leaves the kept one alone.
 * The change therefore becomes part of this card's state when the owner passes the new draft back
 * through show(). Texts and chip options are set apart from the values, in retranslate(), which
 * ends in a redraw().
 */
#include "features/settings/print_policy_card.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

#include "features/settings/chip_choice.h"
#include "features/settings/printer_picker.h"
#include "features/settings/setting_note.h"
#include "theme/theme.h"
#include "widgets/divider.h"
#include "widgets/vireo_card.h"
#include "widgets/vireo_switch.h"

namespace vireo {

namespace {

constexpr int kRegisterPickerWidth = 220;
constexpr int kDefaultPickerWidest = 420;  // wide windows: a picker, not a bar across the card

// Counts active printers only. redraw() uses the number to choose between picker and notice, and
// to decide whether the block of registers is shown, so a printer that exists but is inactive
// counts for neither.
int activeCount(const QList<Printer>& printers) {
    return static_cast<int>(std::count_if(printers.cbegin(), printers.cend(), [](const Printer& p) { return p.active; }));
}

// A card's padded column.
QVBoxLayout* cardColumn(VireoCard* card) {
    // The margins belong to this inner widget, so callers fill the returned column without
    // touching the card's own body layout. The card owns the widget, and the widget owns the
    // column.
    auto* content = new QWidget(card);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(20, 18, 20, 20);
    column->setSpacing(0);
    card->body()->addWidget(content);
    return column;
}

QLabel* fieldLabel(QWidget* parent, const char* name) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setWordWrap(true);
    typography::body(14, 700).applyTo(label);
    return label;
}

// A label at the start, its switch at the end.
QWidget* switchRow(QWidget* parent, QLabel*& label, VireoSwitch*& toggle, const char* labelName,
                   const char* switchName) {
    // `label` and `toggle` are references to the caller's pointers: this fills members such as
    // m_cashLabel and m_cash, which redraw() and retranslate() use later. The text itself is left
    // empty here.
    auto* row = new QWidget(parent);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 6, 0, 6);
    line->setSpacing(12);
    label = new QLabel(row);
    label->setObjectName(QString::fromLatin1(labelName));
    label->setWordWrap(true);
    typography::body(14).applyTo(label);
    toggle = new VireoSwitch(false, row);
    toggle->setObjectName(QString::fromLatin1(switchName));
    label->setBuddy(toggle);  // a screen reader names the switch by it
    // The label takes all the spare width, which pushes the switch to the end of the row and gives
    // a long translation room to wrap.
    line->addWidget(label, 1);
    line->addWidget(toggle, 0, Qt::AlignVCenter);
    return row;
}

// The printer assigned to one register, or an empty value when the register has no entry and
// follows the default. With the single override 3 → 7, register 3 gives 7 and register 4 gives
// nothing.
std::optional<qint64> overrideOf(const PrintSettingsDraft& draft, qint64 registerId) {
    const auto it = draft.registerOverrides.constFind(registerId);
    return it == draft.registerOverrides.cend() ? std::nullopt : std::optional<qint64>(*it);
}

}  // namespace

// The build functions must run before placeLanguages() and retranslate(), because both use the
// widgets those functions create. No configuration or draft is known yet, so the redraw() at the
// end of retranslate() returns at once and the values stay unset until the first show().
PrintPolicyCard::PrintPolicyCard(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("printPolicy"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_printersSection = sectionLabel(column, "printersSection");
    column->addWidget(buildPrintersCard());
    column->addSpacing(22);
    m_drawerSection = sectionLabel(column, "drawerSection");
    column->addWidget(buildDrawerCard());
    column->addSpacing(22);
    m_languageSection = sectionLabel(column, "languageSection");
    column->addWidget(buildLanguageCard());
    placeLanguages();
    retranslate();
}

PrintPolicyCard::~PrintPolicyCard() = default;

// Appends the heading to `column` as well as creating it, so the order of calls in the constructor
// is the order on screen. The text comes later, from retranslate().
QLabel* PrintPolicyCard::sectionLabel(QVBoxLayout* column, const char* name) {
    auto* label = new QLabel(this);
    label->setObjectName(QString::fromLatin1(name));
    typography::label(12.5, 700).applyTo(label);
    column->addWidget(label);
    column->addSpacing(8);
    return label;
}

QWidget* PrintPolicyCard::buildPrintersCard() {
    auto* card = new VireoCard(this);
    card->setObjectName(QStringLiteral("printersCard"));
    QVBoxLayout* column = cardColumn(card);

    m_defaultLabel = fieldLabel(card, "defaultPrinterLabel");
    m_defaultNote = settingNote(card, "defaultPrinterNote");
    m_defaultPicker = new PrinterPicker(card);
    m_defaultPicker->setObjectName(QStringLiteral("defaultPrinter"));
    // An empty printerId is a real choice, "Sin predeterminada", and is stored as such in the
    // draft.
    connect(m_defaultPicker, &PrinterPicker::chosen, this, [this](std::optional<qint64> printerId) {
        edit([printerId](PrintSettingsDraft& draft) { draft.defaultPrinterId = printerId; });
    });
    // Takes the picker's place when no printer is active. Both sit in the column, and redraw()
    // shows exactly one of them.
    m_noPrinters = new QLabel(card);
    m_noPrinters->setObjectName(QStringLiteral("noActivePrinters"));
    m_noPrinters->setWordWrap(true);
    typography::body(13.5, 400, colors::textMuted).applyTo(m_noPrinters);
    column->addWidget(m_defaultLabel);
    column->addSpacing(2);
    column->addWidget(m_defaultNote);
    column->addSpacing(10);
    column->addWidget(m_defaultPicker);
    column->addWidget(m_noPrinters);
    column->addSpacing(18);

    m_channelLabel = fieldLabel(card, "channelLabel");
    m_channel = new ChipChoice(QStringLiteral("channel"), card);
    connect(m_channel, &ChipChoice::chosen, this, [this](const QString& channel) {
        edit([channel](PrintSettingsDraft& draft) { draft.defaultChannel = channel; });
    });
    column->addWidget(m_channelLabel);
    column->addSpacing(10);
    column->addWidget(m_channel);

    // The divider and its spacing live inside this widget, so hiding it in redraw() removes the
    // whole block without leaving a line or a gap under the channel chips.
    m_perRegister = new QWidget(card);
    m_perRegister->setObjectName(QStringLiteral("perRegister"));
    auto* perRegister = new QVBoxLayout(m_perRegister);
    perRegister->setContentsMargins(0, 18, 0, 0);
    perRegister->setSpacing(0);
    perRegister->addWidget(new Divider(Divider::Tone::light, m_perRegister));
    perRegister->addSpacing(18);
    m_perRegisterLabel = fieldLabel(m_perRegister, "perRegisterLabel");
    m_perRegisterNote = settingNote(m_perRegister, "perRegisterNote");
    perRegister->addWidget(m_perRegisterLabel);
    perRegister->addSpacing(2);
    perRegister->addWidget(m_perRegisterNote);
    perRegister->addSpacing(8);
    m_noRegisters = new QLabel(m_perRegister);
    m_noRegisters->setObjectName(QStringLiteral("noRegisters"));
    m_noRegisters->setWordWrap(true);
    typography::body(13.5, 400, colors::textMuted).applyTo(m_noRegisters);
    perRegister->addWidget(m_noRegisters);
    // The rows get a container of their own, so rebuildRegisterRows() can empty its layout without
    // removing the label, the note or the notice above it. It stays empty until show() brings the
    // registers.
    m_registerRows = new QWidget(m_perRegister);
    auto* rows = new QVBoxLayout(m_registerRows);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    perRegister->addWidget(m_registerRows);
    column->addWidget(m_perRegister);
    return card;
}

QWidget* PrintPolicyCard::buildDrawerCard() {
    auto* card = new VireoCard(this);
    card->setObjectName(QStringLiteral("drawerCard"));
    QVBoxLayout* column = cardColumn(card);
    column->addWidget(switchRow(card, m_cashLabel, m_cash, "drawerOnCashLabel", "drawerOnCash"));
    column->addWidget(switchRow(card, m_cardLabel, m_card, "drawerOnCardLabel", "drawerOnCard"));
    // Each switch changes one field and leaves the rest of the draft as it was last shown.
    // `requested` is captured by value because it is only a parameter of this slot.
    connect(m_cash, &VireoSwitch::toggled, this, [this](bool requested) {
        edit([requested](PrintSettingsDraft& draft) { draft.drawerOnCash = requested; });
    });
    connect(m_card, &VireoSwitch::toggled, this, [this](bool requested) {
        edit([requested](PrintSettingsDraft& draft) { draft.drawerOnCard = requested; });
    });
    column->addSpacing(12);
    column->addWidget(new Divider(Divider::Tone::light, card));
    column->addSpacing(18);
    m_partialLabel = fieldLabel(card, "partialLabel");
    m_partial = new ChipChoice(QStringLiteral("partial"), card);
    // The chips work with text keys while the draft holds a typed value. partialReceiptFromWire()
    // converts here and partialReceiptToWire() converts back in redraw(), so the option keys in
    // retranslate() have to be the words these two use.
    connect(m_partial, &ChipChoice::chosen, this, [this](const QString& wire) {
        edit([wire](PrintSettingsDraft& draft) { draft.partialReceipt = partialReceiptFromWire(wire); });
    });
    column->addWidget(m_partialLabel);
    column->addSpacing(10);
    column->addWidget(m_partial);
    return card;
}

QWidget* PrintPolicyCard::buildLanguageCard() {
    auto* card = new VireoCard(this);
    card->setObjectName(QStringLiteral("languageCard"));
    QVBoxLayout* column = cardColumn(card);
    // Has no layout yet: placeLanguages() gives it one, across or stacked, once both boxes exist.
    m_languages = new QWidget(card);
    column->addWidget(m_languages);

    // Builds one language box and fills four members through the reference parameters, so both
    // languages get the same structure. The box is a child of m_languages but is not placed in a
    // layout here.
    const auto picker = [this](QWidget*& box, QLabel*& label, QLabel*& explanation, ChipChoice*& chips,
                               const char* prefix) {
        box = new QWidget(m_languages);
        auto* layout = new QVBoxLayout(box);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        label = fieldLabel(box, prefix);
        // Replaces the name fieldLabel() has just set: the label becomes "ticketLocaleLabel", for
        // example, while the bare prefix is handed to the chips.
        label->setObjectName(QString::fromLatin1(prefix) + QStringLiteral("Label"));
        explanation = settingNote(box, "languageNote");
        chips = new ChipChoice(QString::fromLatin1(prefix), box);
        layout->addWidget(label);
        layout->addSpacing(2);
        layout->addWidget(explanation);
        layout->addSpacing(10);
        layout->addWidget(chips);
        // Keeps the contents at the top when the two boxes stand side by side and the other one is
        // taller, as with a longer note.
        layout->addStretch();
    };
    picker(m_ticketLanguage, m_ticketLabel, m_ticketNote, m_ticketLocale, "ticketLocale");
    picker(m_interfaceLanguage, m_interfaceLabel, m_interfaceNote, m_interfaceLocale, "interfaceLocale");
    // The ticket language belongs to the draft, so it goes through edit() like the other policies.
    connect(m_ticketLocale, &ChipChoice::chosen, this, [this](const QString& code) {
        edit([code](PrintSettingsDraft& draft) { draft.locale = code; });
    });
    // The interface language applies at once and is this computer's own:
    // it is not part of the draft and needs no save.
    connect(m_interfaceLocale, &ChipChoice::chosen, this, &PrintPolicyCard::interfaceLocaleChosen);
    return card;
}

void PrintPolicyCard::placeLanguages() {
    // A widget holds one layout at a time, and a new one is not installed while the old one is
    // there. Deleting a layout leaves the widgets it arranged alive, so both boxes and their chips
    // survive the switch. On the first call there is no layout and the delete does nothing.
    delete m_languages->layout();
    // The two branches have different types, so both are cast to their common base, QBoxLayout.
    QBoxLayout* layout = m_compact ? static_cast<QBoxLayout*>(new QVBoxLayout(m_languages))
                                   : static_cast<QBoxLayout*>(new QHBoxLayout(m_languages));
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(m_compact ? 20 : 28);
    // Equal stretch gives both languages the same share of the width when they are side by side.
    layout->addWidget(m_ticketLanguage, 1);
    layout->addWidget(m_interfaceLanguage, 1);
}

void PrintPolicyCard::setCompact(bool compact) {
    if (compact == m_compact) return;
    m_compact = compact;
    placeLanguages();
    // QWIDGETSIZE_MAX is Qt's value for "no maximum", so a narrow window lets the picker fill the
    // card.
    m_defaultPicker->setMaximumWidth(m_compact ? QWIDGETSIZE_MAX : kDefaultPickerWidest);
}

// Takes over new values and redraws. The name hides QWidget::show(), so a call without arguments
// does not compile on a PrintPolicyCard; setVisible(true) still works. It may be called often,
// since a rebuild of the register rows happens only when the registers differ.
void PrintPolicyCard::show(const HardwareConfig& config, const PrintSettingsDraft& draft,
                           const QString& interfaceLocale) {
    QList<qint64> registerIds;
    for (const CashRegister& cashRegister : config.cashRegisters) registerIds.append(cashRegister.id);
    // Compares with the configuration shown before, so this has to come before m_config is
    // overwritten. The names are written only when rows are built, which is why the registers
    // themselves are compared and not just their ids. When nothing changed the pickers stay the
    // same objects, and an open list is not destroyed by a reload.
    if (!m_config || registerIds != m_registerIds || m_config->cashRegisters != config.cashRegisters) {
        rebuildRegisterRows(config.cashRegisters);
        m_registerIds = registerIds;
    }
    m_config = config;
    m_draft = draft;
    m_shownInterfaceLocale = interfaceLocale;
    redraw();
}

// Writes the kept state into every widget and changes none of that state, so it can be repeated at
// will. It does nothing before the first show(), which is the case when the constructor calls
// retranslate().
void PrintPolicyCard::redraw() {
    if (!m_config || !m_draft) return;
    const HardwareConfig& config = *m_config;
    const PrintSettingsDraft& draft = *m_draft;

    const int active = activeCount(config.printers);
    m_defaultPicker->setVisible(active > 0);
    m_noPrinters->setVisible(active == 0);
    // The draft's printer is passed twice: once to build the entries, so that a printer no longer
    // offered still gets its own, and once as the value to select.
    m_defaultPicker->setEntries(PrinterPicker::entriesFor(tr("Sin predeterminada"), config.printers,
                                                          draft.defaultPrinterId),
                                draft.defaultPrinterId);
    m_channel->setValue(draft.defaultChannel);

    const QList<CashRegister>& registers = config.cashRegisters;
    // One register with one active printer leaves nothing to assign, so the block is hidden. One
    // register with two active printers shows it, and so do two registers with one printer. With
    // no registers and two active printers it appears with the notice instead of rows.
    m_perRegister->setVisible(registers.size() > 1 || active > 1);
    m_noRegisters->setVisible(registers.isEmpty());
    for (const CashRegister& cashRegister : registers) {
        // Rows are found by object name, so this pattern must stay the same as in
        // rebuildRegisterRows(): register 3 is looked up as "registerPrinter-3". A register
        // without a matching picker is skipped.
        auto* picker = m_registerRows->findChild<PrinterPicker*>(QStringLiteral("registerPrinter-%1").arg(cashRegister.id));
        if (picker == nullptr) continue;
        const std::optional<qint64> chosen = overrideOf(draft, cashRegister.id);
        // An empty `chosen` selects the leading entry, "Usar predeterminada".
        picker->setEntries(PrinterPicker::entriesFor(tr("Usar predeterminada"), config.printers, chosen), chosen);
    }

    m_cash->setValue(draft.drawerOnCash);
    m_card->setValue(draft.drawerOnCard);
    m_partial->setValue(partialReceiptToWire(draft.partialReceipt));
    m_ticketLocale->setValue(draft.locale);
    m_interfaceLocale->setValue(m_shownInterfaceLocale);
}

void PrintPolicyCard::rebuildRegisterRows(const QList<CashRegister>& registers) {
    QLayout* rows = m_registerRows->layout();
    // takeAt() hands over the layout item, and deleting an item does not delete its widget, so
    // both are deleted. The row must go at once and not through deleteLater(): redraw() runs right
    // afterwards and searches by name, and would find the old picker of a register that is still
    // present.
    while (QLayoutItem* item = rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const CashRegister& cashRegister : registers) {
        auto* row = new QWidget(m_registerRows);
        row->setObjectName(QStringLiteral("registerRow-%1").arg(cashRegister.id));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 8, 0, 0);
        line->setSpacing(12);
        auto* name = new QLabel(cashRegister.name, row);
        name->setWordWrap(true);
        typography::body(14, 700).applyTo(name);
        auto* picker = new PrinterPicker(row);
        picker->setObjectName(QStringLiteral("registerPrinter-%1").arg(cashRegister.id));
        picker->setFixedWidth(kRegisterPickerWidth);
        // The lambda outlives this loop and the list it reads, so it keeps a copy of the id and no
        // reference to the register.
        const qint64 registerId = cashRegister.id;
        connect(picker, &PrinterPicker::chosen, this, [this, registerId](std::optional<qint64> printerId) {
            edit([registerId, printerId](PrintSettingsDraft& draft) { draft.setRegisterOverride(registerId, printerId); });
        });
        line->addWidget(name, 1);
        line->addWidget(picker, 0, Qt::AlignVCenter);
        rows->addWidget(row);
    }
}

// All policy changes pass through here. `change` works on a copy, and m_draft moves on only when
// the owner answers with show(). That answer may arrive while the signal is still being delivered;
// it replaces m_draft, but not the local copy that was emitted. Without a draft there is nothing
// to edit and the call is ignored.
void PrintPolicyCard::edit(const std::function<void(PrintSettingsDraft&)>& change) {
    if (!m_draft) return;
    PrintSettingsDraft draft = *m_draft;
    change(draft);
    Q_EMIT edited(draft);
}

// Texts only: what is shown stays as it was.
void PrintPolicyCard::retranslate() {
    m_printersSection->setText(tr("Impresoras"));
    m_defaultLabel->setText(tr("Impresora predeterminada"));
    m_defaultNote->setText(tr("Se usa para cualquier caja sin una asignación propia más abajo."));
    m_noPrinters->setText(tr("Todavía no hay impresoras activas. Añade una primero en \"Impresoras\"."));
    m_channelLabel->setText(tr("Canal por defecto"));
    // The first word of each option is the value stored in defaultChannel and must not be
    // translated; only the second is text for the operator.
    m_channel->setOptions({{QStringLiteral("papel"), tr("Imprimir en papel")},
                           {QStringLiteral("ninguno"), QStringLiteral("No imprimir")}});  // l10n: same in both
    m_perRegisterLabel->setText(tr("Impresora por caja"));
    m_perRegisterNote->setText(
        tr("Solo hace falta para las cajas que necesitan una impresora distinta a la predeterminada."));
    m_noRegisters->setText(tr("Este centro no tiene cajas configuradas."));
    m_drawerSection->setText(tr("Cajón y tickets"));
    m_cashLabel->setText(tr("Abrir cajón al pagar en efectivo"));
    m_cardLabel->setText(tr("Abrir cajón al pagar con tarjeta"));
    m_partialLabel->setText(tr("Tickets parciales"));
    m_partial->setOptions({{QStringLiteral("always"), tr("Siempre imprimir")},
                           {QStringLiteral("ask"), tr("El TPV preguntará al cobrar")},
                           {QStringLiteral("never"), tr("Nunca imprimir")}});
    m_languageSection->setText(QStringLiteral("Idioma"));  // l10n: same in both
    m_ticketLabel->setText(tr("Idioma del ticket"));
    m_ticketNote->setText(tr("Solo las etiquetas que pone el TPV (fecha, mesa, total…). Cabeceras, pies y catálogo "
                             "los traduce quien los escribe."));
    m_interfaceLabel->setText(tr("Idioma de la interfaz"));
    m_interfaceNote->setText(tr("El idioma en el que ves los botones y pantallas de este programa. No cambia el "
                                "idioma del ticket impreso."));
    // Both choosers share one list. The codes are what goes into the draft's locale and out
    // through interfaceLocaleChosen.
    const QList<ChipChoice::Option> languages{{QStringLiteral("es"), tr("Castellano")},
                                              {QStringLiteral("ca"), QStringLiteral("Català")}};  // l10n: its own name
    m_ticketLocale->setOptions(languages);
    m_interfaceLocale->setOptions(languages);
    // New options: the chosen ones are marked again (and the pickers' first
    // entries are worded anew).
    redraw();
}

// Qt sends LanguageChange to the widgets when a translator is installed or removed, so the card
// rewords itself without help from the screen that holds it.
void PrintPolicyCard::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) retranslate();
    QWidget::changeEvent(event);
}

}  // namespace vireo
