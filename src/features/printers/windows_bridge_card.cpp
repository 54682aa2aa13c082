/*
 * Draws the card that shares one installed printer on the local network and passes the operator's
 * clicks to the controller. The constructor builds the widgets once, mostly without text; after
 * that refresh() writes texts, visibility and button actions from the controller's state. The card
 * itself keeps just the chosen printer, the port to share on and the LAN address. Clicks go out to
 * the controller, and its stateChanged signal leads back into refresh(). The idle and serving
 * parts exclude each other, while refreshFirewall() works out the firewall box apart from both.
 * The controller is held by reference and must outlive the card.
 */
#include "features/printers/windows_bridge_card.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QNetworkInterface>
#include <QVBoxLayout>

#include "app/windows_bridge_controller.h"
#include "core/utils/unhandled.h"
#include "theme/theme.h"
#include "widgets/wheel_guard.h"
#include "widgets/error_banner.h"
#include "widgets/icon_button.h"
#include "widgets/printer_health_chip.h"
#include "widgets/status_dot.h"
#include "widgets/vireo_button.h"
#include "widgets/vireo_card.h"
#include "widgets/vireo_card_header.h"

namespace vireo {

namespace {

constexpr QChar kRefreshGlyph(0xE5D5);  // refresh
constexpr int kPrinterNameChars = 14;   // the drop-down's narrowest; longer names end in an ellipsis

// A printer's line in the choice, marked when its driver does not simply
// take raw documents.
QString choiceText(const QString& name, RawSupport raw) {
    // A free function has no tr() of its own, so the strings are looked up in the card's
    // translation context. The result is for display: a refusing printer "POS" reads "POS — no
    // acepta RAW", which no longer matches the name the controller knows.
    switch (raw) {
        case RawSupport::refuses: return WindowsBridgeCard::tr("%1 — no acepta RAW").arg(name);
        case RawSupport::filters: return WindowsBridgeCard::tr("%1 — con controlador").arg(name);
        case RawSupport::accepts:
        // A printer whose support is unknown looks the same as one that accepts: it gets no mark
        // here, and refresh() does not block it.
        case RawSupport::unknown: break;
    }
    return name;
}

// What to do about the shared printer, from what the spooler says of it.
QString printerStateNote(const SpoolerPrinterState& state) {
    // Built from up to two sentences, one for the printer's health and one for the jobs in error.
    // It stays empty when neither applies, and refresh() then hides the label.
    QString note;
    switch (state.health) {
        case PrinterHealth::paused:
            note = WindowsBridgeCard::tr("La impresora está en pausa en el sistema: reanúdala para que salgan los tickets.");
            break;
        case PrinterHealth::noAnswer:
            note = WindowsBridgeCard::tr("El sistema tiene la impresora sin conexión: comprueba que esté encendida y "
                                         "conectada por USB.");
            break;
        case PrinterHealth::paperOut: note = WindowsBridgeCard::tr("La impresora se ha quedado sin papel."); break;
        case PrinterHealth::coverOpen: note = WindowsBridgeCard::tr("La impresora tiene la tapa abierta."); break;
        case PrinterHealth::error:
            // With jobs in error the queue sentence below already says what is wrong, so the
            // general one is kept for an error that no such job accounts for.
            if (state.jobsInError == 0) note = WindowsBridgeCard::tr("La impresora está en error: revísala.");
            break;
        // These states add no sentence of their own, but jobs in error are still reported below.
        case PrinterHealth::ready:
        case PrinterHealth::paperNearEnd:
        case PrinterHealth::notSupported: break;
    }
    if (state.jobsInError > 0) {
        // The number given last replaces %n and also picks the singular or plural form of the
        // translation.
        const QString stuck = WindowsBridgeCard::tr(
            "%n documentos en error en la cola del sistema: nada de lo que va detrás se imprime hasta que se "
            "borren o se reinicien.",
            "", state.jobsInError);
        // Out of paper with 2 jobs in error gives both sentences with a space between them; a
        // plain error with 2 jobs gives the queue sentence alone.
        note = note.isEmpty() ? stuck : note + QLatin1Char(' ') + stuck;
    }
    return note;
}

// The prefix of 16 bits compares the first two numbers of the address, so anything starting with
// 169.254 matches and 169.255 does not. A computer gives itself such an address when no other was
// assigned to it.
bool isLinkLocal(const QHostAddress& address) { return address.isInSubnet(QHostAddress(QStringLiteral("169.254.0.0")), 16); }

}  // namespace

// The interface source is called here and not kept, so a caller may pass a temporary one.
WindowsBridgeCard::WindowsBridgeCard(WindowsBridgeController& controller, QWidget* parent,
                                     const InterfaceSource& interfaces, int port)
    : QWidget(parent), m_controller(controller), m_sharePort(port) {
    setObjectName(QStringLiteral("windowsBridgeCard"));
    // Any failure to list the interfaces leaves the address unknown.
    try {
        // Read once, when the card is built: refresh() reuses this result each time, and names the
        // port alone when there is none. An empty source throws when called and ends in the
        // handler below as well.
        m_address = lanAddress(interfaces());
    } catch (...) {
        m_address.reset();
    }

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* card = new VireoCard(this);
    outer->addWidget(card);

    auto* refreshButton = new IconButton(kRefreshGlyph, IconButton::Tone::normal, card);
    refreshButton->setObjectName(QStringLiteral("bridgeRefresh"));
    // Nothing is redrawn here; the card changes when the controller next emits stateChanged.
    connect(refreshButton, &QToolButton::clicked, this, [this] { m_controller.refreshPrinters(); });
    m_refresh = refreshButton;
    m_header = new VireoCardHeader(QString(), refreshButton, card);
    card->body()->addWidget(m_header);

    auto* content = new QWidget(card);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(20, 16, 20, 20);
    column->setSpacing(12);
    card->body()->addWidget(content);

    m_explanation = new QLabel(content);
    m_explanation->setObjectName(QStringLiteral("bridgeExplanation"));
    m_explanation->setWordWrap(true);
    typography::body(13, 400, colors::textSecondary).applyTo(m_explanation);
    column->addWidget(m_explanation);

    m_error = new ErrorBanner(content);
    m_error->setObjectName(QStringLiteral("bridgeError"));
    column->addWidget(m_error);

    // Idle: the choice of printer and the start button.
    m_idle = new QWidget(content);
    auto* idle = new QVBoxLayout(m_idle);
    idle->setContentsMargins(0, 0, 0, 0);
    idle->setSpacing(10);  // only between the parts shown
    m_noPrinters = new QLabel(m_idle);
    m_noPrinters->setObjectName(QStringLiteral("bridgeNoPrinters"));
    m_noPrinters->setWordWrap(true);
    typography::body(13.5, 400, colors::textMuted).applyTo(m_noPrinters);
    idle->addWidget(m_noPrinters);
    m_choice = new QWidget(m_idle);
    auto* choice = new QHBoxLayout(m_choice);
    choice->setContentsMargins(0, 0, 0, 0);
    choice->setSpacing(10);
    m_printers = new QComboBox(m_choice);
    m_printers->setObjectName(QStringLiteral("bridgePrinters"));
    // The width asked for follows the minimum length set next and not the longest item, so a long
    // driver name cannot force the card wider.
    m_printers->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_printers->setMinimumContentsLength(kPrinterNameChars);
    scrollPastUnlessFocused(m_printers);
    m_printers->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The drop-down gets its own list so that its elide mode can be set; the combo box takes
    // ownership of it in setView().
    auto* list = new QListView(m_printers);
    list->setTextElideMode(Qt::ElideRight);
    m_printers->setView(list);
    connect(m_printers, &QComboBox::activated, this, [this](int index) {
        // The plain name comes from the item's data, because the visible text may carry a mark
        // from choiceText().
        const QString name = m_printers->itemData(index).toString();
        if (!name.isEmpty()) m_selected = name;
        // The warning, the note and the start action all depend on the chosen printer, so they are
        // worked out again at once, without waiting for the controller.
        refresh();
    });
    choice->addWidget(m_printers, 1);
    m_start = new VireoButton(QString(), VireoButton::Variant::primary, {}, m_choice);
    m_start->setObjectName(QStringLiteral("bridgeStart"));
    choice->addWidget(m_start);
    idle->addWidget(m_choice);
    // Why the chosen printer cannot be shared, or what to know about it.
    auto* rawBox = new QFrame(m_idle);
    rawBox->setObjectName(QStringLiteral("bridgeRawBox"));
    setKitRole(rawBox, "warningBox");
    m_rawBox = rawBox;
    auto* rawLine = new QVBoxLayout(rawBox);
    rawLine->setContentsMargins(14, 10, 14, 10);
    m_rawRefused = new QLabel(rawBox);
    m_rawRefused->setObjectName(QStringLiteral("bridgeRawRefused"));
    m_rawRefused->setWordWrap(true);
    typography::body(13, 400, colors::text).applyTo(m_rawRefused);
    rawLine->addWidget(m_rawRefused);
    idle->addWidget(m_rawBox);
    m_rawNote = new QLabel(m_idle);
    m_rawNote->setObjectName(QStringLiteral("bridgeRawNote"));
    m_rawNote->setWordWrap(true);
    typography::body(12.5, 400, colors::textMuted).applyTo(m_rawNote);
    idle->addWidget(m_rawNote);
    column->addWidget(m_idle);

    // Serving: in a light green box (amber while the spooler holds the
    // printer back), what is shared and where.
    auto* running = new QFrame(content);
    running->setObjectName(QStringLiteral("bridgeRunning"));
    setKitRole(running, "successBox");
    m_running = running;
    auto* line = new QHBoxLayout(running);
    line->setContentsMargins(14, 12, 12, 12);
    line->setSpacing(12);
    m_dot = new StatusDot(colors::success, true, running);
    line->addWidget(m_dot, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(3);
    m_serving = new QLabel(running);
    m_serving->setObjectName(QStringLiteral("bridgeServing"));
    m_serving->setWordWrap(true);
    typography::body(14, 700).applyTo(m_serving);
    m_where = new QLabel(running);
    m_where->setObjectName(QStringLiteral("bridgeAddress"));
    m_where->setWordWrap(true);
    m_where->setTextInteractionFlags(Qt::TextSelectableByMouse);  // the technician copies it
    typography::body(12.5, 400, colors::textSecondary).applyTo(m_where);
    auto* title = new QHBoxLayout();
    title->setSpacing(8);
    title->addWidget(m_serving, 1);
    m_printerState = new PrinterHealthChip(running);
    m_printerState->setObjectName(QStringLiteral("bridgePrinterState"));
    title->addWidget(m_printerState, 0, Qt::AlignVCenter);
    texts->addLayout(title);
    texts->addWidget(m_where);
    m_printerStateNote = new QLabel(running);
    m_printerStateNote->setObjectName(QStringLiteral("bridgePrinterStateNote"));
    m_printerStateNote->setWordWrap(true);
    typography::body(12.5, 600, colors::text).applyTo(m_printerStateNote);
    texts->addWidget(m_printerStateNote);
    line->addLayout(texts, 1);
    m_stop = new VireoButton(QString(), VireoButton::Variant::ghost, {}, running);
    m_stop->setObjectName(QStringLiteral("bridgeStop"));
    // Set once, unlike the start and firewall actions, which refresh() replaces: the button sits
    // in the serving part and is hidden with it.
    m_stop->setAction([this] { spawn(m_controller.stop(), QStringLiteral("WindowsBridgeController.stop")); });
    line->addWidget(m_stop, 0, Qt::AlignVCenter);
    column->addWidget(m_running);

    // Serving, when the firewall keeps the other computers out: why, and
    // the one thing to do about it when there is one.
    auto* firewallBox = new QFrame(content);
    firewallBox->setObjectName(QStringLiteral("bridgeFirewall"));
    setKitRole(firewallBox, "warningBox");
    m_firewallBox = firewallBox;
    auto* firewall = new QVBoxLayout(firewallBox);
    firewall->setContentsMargins(14, 10, 14, 12);
    firewall->setSpacing(8);
    m_firewallText = new QLabel(firewallBox);
    m_firewallText->setObjectName(QStringLiteral("bridgeFirewallText"));
    m_firewallText->setWordWrap(true);
    typography::body(13, 400, colors::text).applyTo(m_firewallText);
    firewall->addWidget(m_firewallText);
    m_firewallAllow = new VireoButton(QString(), VireoButton::Variant::primary, {}, firewallBox);
    m_firewallAllow->setObjectName(QStringLiteral("bridgeFirewallAllow"));
    firewall->addWidget(m_firewallAllow, 0, Qt::AlignLeft);
    m_firewallNote = new QLabel(firewallBox);
    m_firewallNote->setObjectName(QStringLiteral("bridgeFirewallNote"));
    m_firewallNote->setWordWrap(true);
    typography::body(12.5, 400, colors::textSecondary).applyTo(m_firewallNote);
    firewall->addWidget(m_firewallNote);
    column->addWidget(m_firewallBox);

    // The first refresh() has to come after every widget exists, since it writes to them through
    // their pointers without checking. It also supplies the texts that were left empty above.
    connect(&m_controller, &WindowsBridgeController::stateChanged, this, &WindowsBridgeCard::refresh);
    refresh();
}

WindowsBridgeCard::~WindowsBridgeCard() = default;

// Takes the first entry that passes the filters and looks no further. Given an IPv6 address, a
// loopback, a link-local and then two ordinary IPv4 addresses, it returns the fourth; an empty
// list, or one with nothing suitable, gives no value.
std::optional<QString> WindowsBridgeCard::lanAddress(const QList<InterfaceAddress>& addresses) {
    for (const InterfaceAddress& entry : addresses) {
        const QHostAddress& address = entry.address;
        if (address.protocol() != QAbstractSocket::IPv4Protocol) continue;
        // Loopback is tested by address and by interface flag, so another address assigned to the
        // loopback interface is passed over too.
        if (address.isLoopback() || (entry.flags & QNetworkInterface::IsLoopBack) || isLinkLocal(address)) continue;
        return address.toString();
    }
    return std::nullopt;
}

QList<InterfaceAddress> WindowsBridgeCard::systemInterfaces() {
    QList<InterfaceAddress> addresses;
    for (const QNetworkInterface& interface : QNetworkInterface::allInterfaces()) {
        for (const QNetworkAddressEntry& entry : interface.addressEntries()) {
            // An interface with several addresses gives one entry for each, all with that
            // interface's flags, which lanAddress() needs for its loopback test.
            addresses.append({entry.ip(), interface.flags()});
        }
    }
    return addresses;
}

void WindowsBridgeCard::startSharing() {
    // Without a choice there is no name to pass on. Whether the printer refuses raw documents is
    // not tested here: refresh() gives the button no action in that case.
    if (!m_selected) return;
    spawn(m_controller.start(*m_selected, m_sharePort), QStringLiteral("WindowsBridgeController.start"));
}

void WindowsBridgeCard::refresh() {
    const WindowsBridgeState& state = m_controller.state();
    m_header->setTitle(tr("Puente de impresora USB"));
    m_refresh->setToolTip(tr("Actualizar lista"));
    m_explanation->setText(
        tr("Para térmicas conectadas solo por USB, sin puerto de red propio: este equipo la sirve en su IP de la "
           "red local, puerto 9100 — igual que una impresora de red."));
    // The banner follows the state in both modes, and its text is emptied once the error is gone.
    m_error->setVisible(state.errorMessage.has_value());
    m_error->setMessage(state.errorMessage.value_or(QString()));

    const bool serving = state.servingPrinter.has_value();
    m_idle->setVisible(!serving);
    m_running->setVisible(serving);
    // Called before the early return of the idle branch, so that the firewall box is also updated,
    // and hidden, when sharing stops.
    refreshFirewall(state);
    if (!serving) {
        const QStringList& printers = state.availablePrinters;
        m_noPrinters->setVisible(printers.isEmpty());
        // An empty list has two meanings: before the first listing has finished the card says it
        // is searching, and afterwards that none were found.
        m_noPrinters->setText(state.printersListed ? tr("No se detectaron impresoras instaladas en Windows.")
                                                   : tr("Buscando las impresoras instaladas…"));
        m_choice->setVisible(!printers.isEmpty());
        // The first printer is chosen until the operator chooses; a chosen
        // printer that is no longer installed gives way to the first again.
        if (!printers.isEmpty() && (!m_selected || !printers.contains(*m_selected))) m_selected = printers.first();
        // With nothing installed the old choice is dropped, which also leaves the start button
        // without an action further down.
        if (printers.isEmpty()) m_selected.reset();
        // The marks are written again each time: the language may have changed.
        if (m_printers->count() != printers.size()) {
            // Items are rebuilt when their number changes, say from 2 to 3. With an equal number
            // they stay, and the loop below overwrites name and text in place, which also covers
            // one printer replaced by another.
            m_printers->clear();
            for (const QString& name : printers) m_printers->addItem(name, name);
        }
        for (int i = 0; i < printers.size(); ++i) {
            // The plain name goes into the data and the marked text into the label; the selection
            // handler relies on the two staying apart.
            m_printers->setItemData(i, printers[i]);
            m_printers->setItemText(i, choiceText(printers[i], state.rawSupportOf(printers[i])));
        }
        // Setting the index from code does not emit activated, so this does not run the handler
        // above and call refresh() again. The name is in the list at this point, because a missing
        // one was replaced before.
        if (m_selected) m_printers->setCurrentIndex(printers.indexOf(*m_selected));
        // Refusal shows the warning box and takes the start action away; filtering shows just the
        // note and still lets the operator share.
        const RawSupport raw = m_selected ? state.rawSupportOf(*m_selected) : RawSupport::unknown;
        const bool refused = raw == RawSupport::refuses;
        m_rawBox->setVisible(refused);
        m_rawRefused->setText(refused ? tr("No se puede compartir: %1").arg(WindowsBridgeController::rawSupportNote(raw))
                                      : QString());
        m_rawNote->setVisible(raw == RawSupport::filters);
        m_rawNote->setText(raw == RawSupport::filters ? tr("Nota: %1").arg(WindowsBridgeController::rawSupportNote(raw))
                                                      : QString());
        m_start->setText(tr("Empezar a compartir"));
        // The action looks up the selection when it is clicked, so it does not hold a copy of the
        // name.
        if (m_selected && !refused) {
            m_start->setAction([this] { startSharing(); });
        } else {
            m_start->setAction({});
        }
        // The rest reads servingPrinter, which has no value while idle.
        return;
    }
    // The spooler's word on the printer, as a network printer's health is shown.
    const std::optional<SpoolerPrinterState>& printer = state.printerState;
    // No report from the spooler counts as fine, so the card stays green until something is known
    // to be wrong.
    const bool fine = !printer || printer->health == PrinterHealth::ready;
    // The health is read only when fine is false, and that implies a report exists. A pause gives
    // the warning colour and the other states the danger colour.
    m_dot->set(fine ? colors::success : printer->health == PrinterHealth::paused ? colors::warning : colors::danger, fine);
    // A printer that is fine hands the chip no health at all, not the ready state.
    m_printerState->setHealth(fine ? std::nullopt : std::optional(printer->health));
    // Green while it prints; amber while the spooler holds it back.
    const QString box = QLatin1String(fine ? "successBox" : "warningBox");
    // refresh() runs on each state change, so the role is set again only when it differs from the
    // one the frame already has.
    if (m_running->property("kit").toString() != box) setKitRole(m_running, fine ? "successBox" : "warningBox");
    const QString note = fine ? QString() : printerStateNote(*printer);
    m_printerStateNote->setVisible(!note.isEmpty());
    m_printerStateNote->setText(note);
    m_serving->setText(tr("Sirviendo \"%1\"").arg(*state.servingPrinter));
    const int port = state.port.value_or(9100);
    // With a known address the text joins address and port, ending in ":9100" for that port;
    // without one it reads "puerto 9100".
    const QString address = m_address ? *m_address + QLatin1Char(':') + QString::number(port)
                                      : tr("puerto %1").arg(port);
    m_where->setText(tr("En %1 — usa esta dirección al añadir la impresora en el centro.").arg(address));
    m_stop->setText(tr("Detener"));
}

void WindowsBridgeCard::refreshFirewall(const WindowsBridgeState& state) {
    // A firewall reading matters only while something is served; otherwise it is treated as
    // absent.
    const std::optional<FirewallReach> reach = state.servingPrinter ? state.firewall : std::nullopt;
    // An unknown reading does not count as blocked, so the operator is not warned on a guess.
    const bool kept = reach && *reach != FirewallReach::reachable && *reach != FirewallReach::unknown;
    // A pending request keeps the box in view even if the reading is missing or has changed in the
    // meantime.
    const bool told = kept || state.firewallAllowing;
    m_firewallBox->setVisible(told);
    // Not isVisible(): the card may be drawn while its screen is hidden.
    if (!told) return;
    const int port = state.port.value_or(9100);
    // Only an allowing rule for this program helps; where the network's own
    // setting blocks, the operator is told where to change it instead.
    bool rule = true;
    // While a request is pending there may be no reading. It is then taken as not allowed, which
    // leads to the default text and keeps the button that shows the waiting message.
    switch (reach.value_or(FirewallReach::notAllowed)) {
        case FirewallReach::blockAllInbound:
            rule = false;
            m_firewallText->setText(tr("Otros equipos de la red no pueden llegar a esta impresora: el firewall de "
                                       "Windows tiene activado «Bloquear todas las conexiones entrantes» en esta red. "
                                       "Desactívalo en Seguridad de Windows, Firewall y protección de red."));
            break;
        case FirewallReach::publicNetwork:
            rule = false;
            m_firewallText->setText(tr("Otros equipos de la red no pueden llegar a esta impresora: Windows trata esta "
                                       "red como pública y su firewall no deja entrar conexiones. Márcala como red "
                                       "privada en Configuración, Red e Internet."));
            break;
        default:
            m_firewallText->setText(tr("Otros equipos de la red no pueden llegar a esta impresora: el firewall de "
                                       "Windows bloquea las conexiones al puerto %1.")
                                        .arg(port));
            break;
    }
    m_firewallAllow->setVisible(rule);
    m_firewallAllow->setText(state.firewallAllowing ? tr("Esperando el permiso de Windows…") : tr("Permitir en el firewall"));
    // During a request the button stays visible with its waiting text but has no action, so a
    // second click cannot ask again.
    if (rule && !state.firewallAllowing) {
        m_firewallAllow->setAction([this] { m_controller.allowInFirewall(); });
    } else {
        m_firewallAllow->setAction({});
    }
    // How the last request ended stays in view until the port is open; while
    // Windows asks, or the firewall is read again after it, nothing is said.
    QString note;
    // An earlier outcome is used only while the port is still blocked and no request is running.
    // Without a value none of the comparisons below match.
    const std::optional<FirewallAllowOutcome> ended =
        kept && !state.firewallAllowing ? state.firewallAllowEnded : std::nullopt;
    if (ended == FirewallAllowOutcome::declined) {
        note = tr("Windows no dio permiso y no se cambió nada. Hace falta aceptar su aviso con una cuenta de "
                  "administrador de este equipo.");
    } else if (ended == FirewallAllowOutcome::failed) {
        note = tr("No se pudo añadir la regla en el firewall de Windows. Pide ayuda al técnico.");
    } else if (ended == FirewallAllowOutcome::allowed) {
        // Reached when the rule was added and the reading still says blocked, so asking again is
        // not what the text suggests.
        note = tr("Se añadió la regla, pero el firewall sigue sin dejar pasar las conexiones: puede que lo impida "
                  "una directiva de este equipo. Pide ayuda al técnico.");
    } else if (rule && !state.firewallAllowing) {
        // Shown before a first request, and only where the button is offered; with a network
        // setting to change instead, the note stays empty.
        note = tr("Windows pedirá permiso de administrador una vez.");
    }
    m_firewallNote->setVisible(!note.isEmpty());
    m_firewallNote->setText(note);
}

void WindowsBridgeCard::showEvent(QShowEvent* event) {
    m_controller.checkFirewall();
    QWidget::showEvent(event);
}

void WindowsBridgeCard::changeEvent(QEvent* event) {
    // Every translated text that stays on the card is written in refresh(), so one call is enough
    // to change its language.
    if (event->type() == QEvent::LanguageChange) refresh();
    QWidget::changeEvent(event);
}

}  // namespace vireo
