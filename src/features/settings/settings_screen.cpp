/*
 * Shows the session's print settings and edits them through a draft. Pickers, chips and switches
 * hand an operator's choice to change(), which updates the draft and calls refresh() to write it
 * back into the widgets. The save button sends the draft with the etag it was based on, and
 * saved() then resets it, rebases it or leaves it. New configurations arrive through
 * followConfig(), which does not touch the draft while a save runs. The interface language, the
 * start at login card and the diagnostics cards work outside the draft.
 */
#include "features/settings/settings_screen.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QVBoxLayout>

#include "app/busy_controller.h"
#include "app/locale_controller.h"
#include "app/session_controller.h"
#include "core/network/api_exception.h"
#include "core/services/app_logger.h"
#include "core/network/hardware_repository.h"
#include "core/utils/finish_for.h"
#include "core/utils/unhandled.h"
#include "features/shell/config_write_notice.h"
#include "features/settings/chip_choice.h"
#include "features/settings/logs_folder_card.h"
#include "features/settings/printer_picker.h"
#include "features/settings/start_at_login_card.h"
#include "features/settings/update_check_card.h"
#include "theme/theme.h"
#include "widgets/divider.h"
#include "widgets/screen_page.h"
#include "widgets/scroll_page.h"
#include "widgets/spinner.h"
#include "widgets/toast.h"
#include "widgets/vireo_button.h"
#include "widgets/vireo_card.h"
#include "widgets/vireo_switch.h"

namespace vireo {

namespace {

const QString kTag = QStringLiteral("SettingsScreen");
constexpr int kRegisterPickerWidth = 220;
constexpr int kDefaultPickerWidest = 420;  // wide windows: a picker, not a bar across the card

// The draft and the etag are taken by value so that the coroutine's own frame holds them while it
// is suspended. The repository is only referenced and has to outlive the call.
QCoro::Task<void> sendSettings(HardwareRepository& repository, PrintSettingsDraft draft, QString etag) {
    co_await repository.updateSettings(std::move(draft), std::move(etag));
}

int activeCount(const QList<Printer>& printers) {
    return static_cast<int>(std::count_if(printers.cbegin(), printers.cend(), [](const Printer& p) { return p.active; }));
}

// A card's padded column.
QVBoxLayout* cardColumn(VireoCard* card) {
    auto* content = new QWidget(card);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(20, 18, 20, 20);
    column->setSpacing(0);
    card->body()->addWidget(content);
    return column;
}

// The text stays empty here; retranslate() fills it, so a new label needs a line there too.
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
    // The label and the switch are handed back through the reference parameters, which lets the
    // caller's members point at them. The row itself is returned for the caller to place.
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
    line->addWidget(label, 1);
    line->addWidget(toggle, 0, Qt::AlignVCenter);
    return row;
}

// A register without an entry in the map gives null, which selects the leading "Usar
// predeterminada" row of its picker.
std::optional<qint64> overrideOf(const PrintSettingsDraft& draft, qint64 registerId) {
    const auto it = draft.registerOverrides.constFind(registerId);
    return it == draft.registerOverrides.cend() ? std::nullopt : std::optional<qint64>(*it);
}

}  // namespace

// Builds the widgets from top to bottom, since the order of the calls is the order on the page.
// m_write is given its references from m_services, because the services parameter has already been
// moved from.
SettingsScreen::SettingsScreen(Services services, QWidget* parent)
    : QWidget(parent),
      m_services(std::move(services)),
      m_write(m_services.session, m_services.busy, m_services.logger, kTag) {
    const ScreenPage screenPage = buildScreenPage(this, QStringLiteral("settings"), 22);
    m_scroll = screenPage.scroll;
    m_column = screenPage.column;
    m_title = screenPage.title;
    m_subtitle = screenPage.subtitle;
    QWidget* page = screenPage.scroll->page();
    // The spinner sits in the screen's own layout beside the scroll area, not inside the page.
    // refresh() shows one or the other, depending on whether the session has a configuration.
    m_spinner = new Spinner(36, this);
    m_spinner->setObjectName(QStringLiteral("settingsLoading"));
    layout()->addWidget(m_spinner);
    layout()->setAlignment(m_spinner, Qt::AlignCenter);

    m_printersSection = sectionLabel(page, "printersSection");
    m_column->addWidget(buildPrintersCard(page));
    m_column->addSpacing(22);
    m_drawerSection = sectionLabel(page, "drawerSection");
    m_column->addWidget(buildDrawerCard(page));
    m_column->addSpacing(22);
    m_languageSection = sectionLabel(page, "languageSection");
    m_column->addWidget(buildLanguageCard(page));
    m_column->addSpacing(18);

    m_saveRow = new QWidget(page);
    auto* saveLine = new QHBoxLayout(m_saveRow);
    saveLine->setContentsMargins(0, 0, 0, 0);
    m_save = new VireoButton(QString(), VireoButton::Variant::primary, {}, m_saveRow);
    m_save->setObjectName(QStringLiteral("settingsSave"));
    saveLine->addWidget(m_save);
    saveLine->addStretch();
    m_column->addWidget(m_saveRow);
    m_column->addSpacing(34);

    // This computer's own, applied at once like the interface language.
    addHeading(page, m_startSection, m_startNote, "startSection", "startNote");
    m_startAtLogin = new StartAtLoginCard(
        m_services.logger, m_services.autostartPlaces.value_or(AutostartPlaces::ofThisSession()), page);
    m_column->addWidget(m_startAtLogin);
    m_column->addSpacing(34);

    addHeading(page, m_diagnostics, m_diagnosticsNote, "diagnosticsTitle", "diagnosticsNote");
    m_logs = new LogsFolderCard(m_services.logger, m_services.openFolder, page);
    // Without an export service setDiagnostics() is not called, and that call is what shows the
    // card's export button.
    if (m_services.exportDiagnostics) m_logs->setDiagnostics(m_services.exportDiagnostics, m_services.askSaveFile);
    m_column->addWidget(m_logs);
    m_column->addSpacing(14);
    m_updateCard = new UpdateCheckCard(m_services.updates, page);
    m_column->addWidget(m_updateCard);
    m_column->addStretch();

    connect(&m_services.session, &SessionController::configChanged, this, &SettingsScreen::followConfig);
    connect(&m_services.locale, &LocaleController::stateChanged, this, &SettingsScreen::refresh);
    // resizeEvent() acts only when the width crosses the limit, so the first arrangement has to be
    // made here. retranslate() comes last because it ends in followConfig() and refresh(), which
    // use the widgets created above.
    m_compact = width() < kCompactBelow;
    applyCompact();
    retranslate();
}

SettingsScreen::~SettingsScreen() = default;

// Adds the label to the page column itself, so it must be called just before the card it heads is
// added.
QLabel* SettingsScreen::sectionLabel(QWidget* parent, const char* name) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    typography::label(12.5, 700).applyTo(label);
    m_column->addWidget(label);
    m_column->addSpacing(8);
    return label;
}

// Creates both labels, stores them through the references and appends them with their gaps. The
// caller adds only the card that follows.
void SettingsScreen::addHeading(QWidget* page, QLabel*& title, QLabel*& explanation, const char* titleName,
                                const char* noteName) {
    title = new QLabel(page);
    title->setObjectName(QString::fromLatin1(titleName));
    typography::heading(18).applyTo(title);
    m_column->addWidget(title);
    m_column->addSpacing(4);
    explanation = note(page, noteName);
    m_column->addWidget(explanation);
    m_column->addSpacing(14);
}

QLabel* SettingsScreen::note(QWidget* parent, const char* name) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setWordWrap(true);
    typography::body(13, 400, colors::textSecondary).applyTo(label);
    return label;
}

// The default picker and the "no active printers" text take the same place in the column, and
// refresh() shows one of them. Everything about single registers is inside m_perRegister, divider
// and top margin included, so hiding that one widget leaves no gap or stray line.
QWidget* SettingsScreen::buildPrintersCard(QWidget* page) {
    auto* card = new VireoCard(page);
    card->setObjectName(QStringLiteral("printersCard"));
    QVBoxLayout* column = cardColumn(card);

    m_defaultLabel = fieldLabel(card, "defaultPrinterLabel");
    m_defaultNote = note(card, "defaultPrinterNote");
    m_defaultPicker = new PrinterPicker(card);
    m_defaultPicker->setObjectName(QStringLiteral("defaultPrinter"));
    // A null id is a valid choice here: it is the "Sin predeterminada" row and stores that there
    // is no default printer.
    connect(m_defaultPicker, &PrinterPicker::chosen, this, [this](std::optional<qint64> printerId) {
        change([printerId](PrintSettingsDraft& draft) { draft.defaultPrinterId = printerId; });
    });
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
        change([channel](PrintSettingsDraft& draft) { draft.defaultChannel = channel; });
    });
    column->addWidget(m_channelLabel);
    column->addSpacing(10);
    column->addWidget(m_channel);

    m_perRegister = new QWidget(card);
    m_perRegister->setObjectName(QStringLiteral("perRegister"));
    auto* perRegister = new QVBoxLayout(m_perRegister);
    perRegister->setContentsMargins(0, 18, 0, 0);
    perRegister->setSpacing(0);
    perRegister->addWidget(new Divider(Divider::Tone::light, m_perRegister));
    perRegister->addSpacing(18);
    m_perRegisterLabel = fieldLabel(m_perRegister, "perRegisterLabel");
    m_perRegisterNote = note(m_perRegister, "perRegisterNote");
    perRegister->addWidget(m_perRegisterLabel);
    perRegister->addSpacing(2);
    perRegister->addWidget(m_perRegisterNote);
    perRegister->addSpacing(8);
    m_noRegisters = new QLabel(m_perRegister);
    m_noRegisters->setObjectName(QStringLiteral("noRegisters"));
    m_noRegisters->setWordWrap(true);
    typography::body(13.5, 400, colors::textMuted).applyTo(m_noRegisters);
    perRegister->addWidget(m_noRegisters);
    // Holds nothing but the register rows. rebuildRegisterRows() deletes everything in this
    // layout, so a fixed widget placed here would be lost at the next configuration change.
    m_registerRows = new QWidget(m_perRegister);
    auto* rows = new QVBoxLayout(m_registerRows);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    perRegister->addWidget(m_registerRows);
    column->addWidget(m_perRegister);
    return card;
}

QWidget* SettingsScreen::buildDrawerCard(QWidget* page) {
    auto* card = new VireoCard(page);
    card->setObjectName(QStringLiteral("drawerCard"));
    QVBoxLayout* column = cardColumn(card);
    column->addWidget(switchRow(card, m_cashLabel, m_cash, "drawerOnCashLabel", "drawerOnCash"));
    column->addWidget(switchRow(card, m_cardLabel, m_card, "drawerOnCardLabel", "drawerOnCard"));
    // The switches only pass on the requested state; refresh(), called by change(), then sets them
    // from the draft.
    connect(m_cash, &VireoSwitch::toggled, this, [this](bool requested) {
        change([requested](PrintSettingsDraft& draft) { draft.drawerOnCash = requested; });
    });
    connect(m_card, &VireoSwitch::toggled, this, [this](bool requested) {
        change([requested](PrintSettingsDraft& draft) { draft.drawerOnCard = requested; });
    });
    column->addSpacing(12);
    column->addWidget(new Divider(Divider::Tone::light, card));
    column->addSpacing(18);
    m_partialLabel = fieldLabel(card, "partialLabel");
    m_partial = new ChipChoice(QStringLiteral("partial"), card);
    // The chips carry the wire text, such as "ask", while the draft holds the converted value.
    // refresh() converts it back, so the option codes in retranslate() must be ones that both
    // conversions know.
    connect(m_partial, &ChipChoice::chosen, this, [this](const QString& wire) {
        change([wire](PrintSettingsDraft& draft) { draft.partialReceipt = partialReceiptFromWire(wire); });
    });
    column->addWidget(m_partialLabel);
    column->addSpacing(10);
    column->addWidget(m_partial);
    return card;
}

QWidget* SettingsScreen::buildLanguageCard(QWidget* page) {
    auto* card = new VireoCard(page);
    card->setObjectName(QStringLiteral("languageCard"));
    QVBoxLayout* column = cardColumn(card);
    // Gets no layout here. placeLanguages() gives it one once the constructor knows whether the
    // screen is compact.
    m_languages = new QWidget(card);
    column->addWidget(m_languages);

    // Builds one language box and stores its parts in the members passed by reference. The label
    // takes the prefix plus "Label", so "ticketLocale" gives "ticketLocaleLabel", and the bare
    // prefix goes to the chips.
    const auto picker = [this](QWidget*& box, QLabel*& label, QLabel*& explanation, ChipChoice*& chips,
                               const char* prefix) {
        box = new QWidget(m_languages);
        auto* layout = new QVBoxLayout(box);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        label = fieldLabel(box, prefix);
        label->setObjectName(QString::fromLatin1(prefix) + QStringLiteral("Label"));
        explanation = note(box, "languageNote");
        chips = new ChipChoice(QString::fromLatin1(prefix), box);
        layout->addWidget(label);
        layout->addSpacing(2);
        layout->addWidget(explanation);
        layout->addSpacing(10);
        layout->addWidget(chips);
        layout->addStretch();
    };
    picker(m_ticketLanguage, m_ticketLabel, m_ticketNote, m_ticketLocale, "ticketLocale");
    picker(m_interfaceLanguage, m_interfaceLabel, m_interfaceNote, m_interfaceLocale, "interfaceLocale");
    connect(m_ticketLocale, &ChipChoice::chosen, this, [this](const QString& code) {
        change([code](PrintSettingsDraft& draft) { draft.locale = code; });
    });
    // The interface language applies at once and is this computer's own:
    // it is not part of the draft and needs no save.
    connect(m_interfaceLocale, &ChipChoice::chosen, this, [this](const QString& code) {
        spawn(m_services.locale.setLocale(code), QStringLiteral("LocaleController.setLocale"));
    });
    return card;
}

void SettingsScreen::placeLanguages() {
    // A widget holds one layout at a time, so the old one must go before the new one is set.
    // Deleting a layout leaves its widgets alive, and both language boxes are simply added again
    // below. On the first call there is no layout and the delete does nothing.
    delete m_languages->layout();
    QBoxLayout* layout = m_compact ? static_cast<QBoxLayout*>(new QVBoxLayout(m_languages))
                                   : static_cast<QBoxLayout*>(new QHBoxLayout(m_languages));
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(m_compact ? 20 : 28);
    layout->addWidget(m_ticketLanguage, 1);
    layout->addWidget(m_interfaceLanguage, 1);
}

// Runs at the end of the constructor and again on each language change. Text set elsewhere would
// keep the old language, unless refresh() or setSaving() writes it, since both are called from
// here.
void SettingsScreen::retranslate() {
    m_title->setText(tr("Ajustes de impresión"));
    m_subtitle->setText(tr("Qué impresora usa cada caja y cómo se maneja el cajón y los tickets parciales."));
    m_printersSection->setText(tr("Impresoras"));
    m_defaultLabel->setText(tr("Impresora predeterminada"));
    m_defaultNote->setText(tr("Se usa para cualquier caja sin una asignación propia más abajo."));
    m_noPrinters->setText(tr("Todavía no hay impresoras activas. Añade una primero en \"Impresoras\"."));
    m_channelLabel->setText(tr("Canal por defecto"));
    // The first string of each option is the code stored in the draft and must stay the same in
    // every language; only the second one is shown.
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
    const QList<ChipChoice::Option> languages{{QStringLiteral("es"), tr("Castellano")},
                                              {QStringLiteral("ca"), QStringLiteral("Català")}};  // l10n: its own name
    m_ticketLocale->setOptions(languages);
    m_interfaceLocale->setOptions(languages);
    m_startSection->setText(tr("Inicio"));
    m_startNote->setText(tr("Cómo arranca el agente en este equipo. Se aplica al momento, sin guardar."));
    m_diagnostics->setText(tr("Diagnóstico"));
    m_diagnosticsNote->setText(tr("Registro diario de lo que hizo este equipo — vive en los datos del usuario, no "
                                  "junto al programa instalado."));
    // Passes the current state back in, so the button's text is translated again without starting
    // or ending a save.
    setSaving(m_saving);
    // Comes after the options are set, so that refresh() can mark the current values among the new
    // chips and give the picker rows their translated texts.
    followConfig();
}

void SettingsScreen::followConfig() {
    const std::optional<HardwareConfig>& config = m_services.session.state().config;
    // While a save runs, its outcome decides what becomes of the draft.
    if (config && !m_saving) {
        // The draft is told whether the screen is visible, as a new configuration may arrive while
        // the operator is elsewhere. showEvent() settles what is left of that case when the screen
        // is opened again.
        m_draft.configChanged(PrintSettingsDraft::fromSettings(config->printSettings), config->etag(), isVisible());
    }
    // The new pickers are empty until refresh() fills them, so these two calls must keep this
    // order. Both also run during a save, where the rows follow the new configuration while the
    // draft stays as it is.
    rebuildRegisterRows();
    refresh();
}

void SettingsScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    const std::optional<HardwareConfig>& config = m_services.session.state().config;
    // A true result means the draft's values were replaced, so the widgets are brought up to date
    // before the operator is told.
    if (config && m_draft.discardIfStale(PrintSettingsDraft::fromSettings(config->printSettings), config->etag())) {
        refresh();
        showDraftDiscarded(this);
    }
}

// Writes the configuration and the draft into the widgets and changes neither of them. It is
// called after each edit, so it must stay cheap and must not delete a widget whose signal may
// still be running.
void SettingsScreen::refresh() {
    const std::optional<HardwareConfig>& config = m_services.session.state().config;
    m_spinner->setVisible(!config);
    m_scroll->setVisible(config.has_value());
    // Without a draft the page may already be visible, but its values are left as they are.
    if (!config || !m_draft.has()) return;
    const PrintSettingsDraft& draft = m_draft.value();

    const int active = activeCount(config->printers);
    m_defaultPicker->setVisible(active > 0);
    m_noPrinters->setVisible(active == 0);
    m_defaultPicker->setEntries(PrinterPicker::entriesFor(tr("Sin predeterminada"), config->printers,
                                                          draft.defaultPrinterId),
                                draft.defaultPrinterId);
    m_channel->setValue(draft.defaultChannel);

    const QList<CashRegister>& registers = config->cashRegisters;
    // One register and one active printer leave nothing to assign, so the block is hidden. Two
    // registers with one printer, or one register with two printers, show it. With no registers it
    // appears only from two active printers on, and then holds the "no registers" text.
    m_perRegister->setVisible(registers.size() > 1 || active > 1);
    m_noRegisters->setVisible(registers.isEmpty());
    for (const CashRegister& cashRegister : registers) {
        // Finds the picker by the object name rebuildRegisterRows() gave it, for example
        // "registerPrinter-4" for register 4. Both places must build the name in the same way, or
        // the picker stays empty without any error.
        auto* picker = m_registerRows->findChild<PrinterPicker*>(QStringLiteral("registerPrinter-%1").arg(cashRegister.id));
        if (picker == nullptr) continue;
        const std::optional<qint64> chosen = overrideOf(draft, cashRegister.id);
        picker->setEntries(PrinterPicker::entriesFor(tr("Usar predeterminada"), config->printers, chosen), chosen);
    }

    m_cash->setValue(draft.drawerOnCash);
    m_card->setValue(draft.drawerOnCard);
    m_partial->setValue(partialReceiptToWire(draft.partialReceipt));
    m_ticketLocale->setValue(draft.locale);
    // Taken from the locale controller, not from the draft, which is why the constructor also
    // connects the controller's stateChanged to refresh().
    m_interfaceLocale->setValue(m_services.locale.state());
}

// Replaces all rows with new ones for the current configuration. change() does not call this on
// purpose of safety for the pickers: an edit starts in a picker's own signal, and rebuilding there
// would delete the picker while it is still emitting.
void SettingsScreen::rebuildRegisterRows() {
    QLayout* rows = m_registerRows->layout();
    while (QLayoutItem* item = rows->takeAt(0)) {
        // A layout item does not own its widget, so both are deleted, the widget first. Deleting
        // at once rather than later also means that findChild() in the next refresh() cannot meet
        // an old picker with the same name.
        delete item->widget();
        delete item;
    }
    const std::optional<HardwareConfig>& config = m_services.session.state().config;
    if (!config) return;
    for (const CashRegister& cashRegister : config->cashRegisters) {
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
        // The id is copied for the lambda, because the register belongs to a configuration that
        // may be replaced before the operator picks a printer.
        const qint64 registerId = cashRegister.id;
        connect(picker, &PrinterPicker::chosen, this, [this, registerId](std::optional<qint64> printerId) {
            change([registerId, printerId](PrintSettingsDraft& draft) { draft.setRegisterOverride(registerId, printerId); });
        });
        line->addWidget(name, 1);
        line->addWidget(picker, 0, Qt::AlignVCenter);
        rows->addWidget(row);
    }
}

// The one way for the widgets on this screen to edit the draft. The edit is made on a copy and
// handed back through set(), and refresh() then redraws everything that depends on it. Without a
// draft the edit is dropped.
void SettingsScreen::change(const std::function<void(PrintSettingsDraft&)>& edit) {
    if (!m_draft.has()) return;
    PrintSettingsDraft draft = m_draft.value();
    edit(draft);
    m_draft.set(std::move(draft));
    refresh();
}

// Keeps the flag, the button's text and its action in step, so m_saving should not be set
// directly. The empty action makes further clicks do nothing while a save runs.
void SettingsScreen::setSaving(bool saving) {
    m_saving = saving;
    m_save->setText(saving ? tr("Guardando…") : tr("Guardar ajustes"));
    if (saving) {
        m_save->setAction({});
    } else {
        m_save->setAction([this] { spawn(save(), QStringLiteral("SettingsScreen.save")); });
    }
}

// Not a coroutine itself: the checks and setSaving(true) run at once in the caller, and only the
// returned task is waited for. A second call during a save ends at the m_saving check.
QCoro::Task<void> SettingsScreen::save() {
    if (!m_services.session.state().config || !m_draft.has() || m_saving) return nothingToWaitFor();
    setSaving(true);
    // This copy is what gets written and logged, so the content of the request is fixed from here
    // on.
    const PrintSettingsDraft draft = m_draft.value();
    const QString defaultId =
        draft.defaultPrinterId ? QString::number(*draft.defaultPrinterId) : QStringLiteral("null");
    const ConfigWrite::Lines lines{
        QStringLiteral("políticas de impresión guardadas (predeterminada: %1)").arg(defaultId),
        QStringLiteral("fallo al guardar políticas de impresión")};
    // The lambda holds its own copy of the draft because it may run after this function has
    // returned. Its etag argument is supplied by the caller of the lambda.
    const auto write = [draft](HardwareRepository& repository, QString etag) {
        return sendSettings(repository, draft, std::move(etag));
    };
    // Sends the etag the draft was based on, not the session's current one, so that a
    // configuration changed in between can come back as a conflict. Both callbacks end the saving
    // state; without that the button would stay without an action.
    return finishFor(
        this, m_write.run(m_draft.baseEtag(), write, lines), [this](const ConfigWriteResult& result) { saved(result); },
        [this] { setSaving(false); });
}

// Saving ends first, so followConfig() can update the draft again. After a save the draft restarts
// from the session's configuration, and after a conflict it keeps its values on a new base. With
// other outcomes it is left untouched, so the operator can try again with the same values.
void SettingsScreen::saved(const ConfigWriteResult& result) {
    setSaving(false);
    if (const std::optional<HardwareConfig>& config = m_services.session.state().config) {
        const PrintSettingsDraft fresh = PrintSettingsDraft::fromSettings(config->printSettings);
        if (result.outcome == ConfigWriteResult::Outcome::saved) {
            m_draft.reset(fresh, config->etag());
        } else if (result.outcome == ConfigWriteResult::Outcome::conflict) {
            // The operator's values stay, now against the fresh configuration:
            // saving again applies them knowingly.
            m_draft.rebase(fresh, config->etag());
        }
    }
    rebuildRegisterRows();
    refresh();
    showConfigWriteResult(this, result, tr("Ajustes guardados."), saveAgainConflictText());
}

void SettingsScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const bool compact = width() < kCompactBelow;
    // Acts only when the limit is crossed, since applyCompact() replaces a layout, which is not
    // needed for every pixel of a resize.
    if (compact != m_compact) {
        m_compact = compact;
        applyCompact();
    }
}

void SettingsScreen::applyCompact() {
    setScreenPageCompact(m_column, m_title, m_compact);
    placeLanguages();
    // Compact: the save button over the full width.
    auto* saveLine = static_cast<QBoxLayout*>(m_saveRow->layout());
    // Index 0 is the button and index 1 the empty stretch added after it in the constructor.
    // Compact gives them 1 and 0, so the button takes the whole row; otherwise 0 and 1 push it to
    // the start. Another item in this row would shift the indexes.
    saveLine->setStretch(0, m_compact ? 1 : 0);
    saveLine->setStretch(1, m_compact ? 0 : 1);
    m_save->setExpand(m_compact);
    // QWIDGETSIZE_MAX is Qt's value for no limit, so it lifts the 420 pixel cap when the window
    // becomes narrow.
    m_defaultPicker->setMaximumWidth(m_compact ? QWIDGETSIZE_MAX : kDefaultPickerWidest);
}

void SettingsScreen::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) retranslate();
    QWidget::changeEvent(event);
}

}  // namespace vireo
