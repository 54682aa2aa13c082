/*
 * Drives one scan of the local network and shows its results while they are still coming in. open
 * starts the scanner, each candidate signal goes through add, which places a row, and the finished
 * signal clears m_scanning. All of them end in refresh, which derives every text and visibility
 * from m_found, m_scanning and the scanner's searched networks. A row's button stores its device
 * in m_picked and then closes through done. Once done has set m_closed, later scanner signals are
 * ignored.
 */
#include "features/printers/network_scan_dialog.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

#include "core/services/network_printer_scanner.h"
#include "theme/theme.h"
#include "widgets/divider.h"
#include "widgets/vireo_badge.h"
#include "widgets/spinner.h"

namespace vireo {

namespace {

constexpr int kMaxWidth = 420;
constexpr int kMaxHeight = 520;
constexpr int kListHeight = 300;
constexpr QChar kPrinterGlyph(0xE8AD);  // print

}  // namespace

NetworkScanDialog::NetworkScanDialog(NetworkPrinterScanner* scanner, QWidget* parent,
                                     QList<PrinterCandidate> configured)
    : KitDialog(parent),
      m_configured(std::move(configured)),
      m_scanner(scanner),
      m_spinner(new Spinner(20, this)),
      m_status(new QLabel(this)),
      m_networks(new QLabel(this)),
      m_scroll(nullptr),
      m_list(new QWidget()),
      m_rows(new QVBoxLayout(m_list)),
      m_empty(new QLabel(this)),
      m_hint(new QLabel(this)) {
    setObjectName(QStringLiteral("networkScanDialog"));
    setMaximumSize(kMaxWidth, kMaxHeight);
    setMinimumWidth(380);
    // From here the dialog deletes the scanner. m_scanner is a QPointer, so it reads as null if
    // the scanner goes first, and its users test it.
    scanner->setParent(this);
    setTitleTrailing(m_spinner);

    m_status->setObjectName(QStringLiteral("scanStatus"));
    m_status->setWordWrap(true);
    typography::body(13, 400, colors::textSecondary).applyTo(m_status);
    body()->addWidget(m_status);
    m_networks->setObjectName(QStringLiteral("scanNetworks"));
    m_networks->setWordWrap(true);
    typography::body(12, 400, colors::textSecondary).applyTo(m_networks);
    body()->addWidget(m_networks);

    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(0);
    m_list->setObjectName(QStringLiteral("scanList"));
    auto* scroll = new QScrollArea(this);
    m_scroll = scroll;
    scroll->setObjectName(QStringLiteral("scanScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab goes to the rows' buttons (the list scrolls to them), not to the list itself.
    scroll->setFocusPolicy(Qt::NoFocus);
    // The scroll area takes ownership of m_list, which was created without a parent.
    scroll->setWidget(m_list);
    // The rows sit on the dialog's own white.
    QPalette white = m_list->palette();
    white.setColor(QPalette::Window, colors::surface);
    for (QWidget* layer : {static_cast<QWidget*>(m_list), scroll->viewport()}) {
        layer->setPalette(white);
        layer->setAutoFillBackground(true);
    }
    // Keeps a short list at the top of the area. add and its divider loop count on this stretch
    // being the last item of m_rows.
    m_rows->addStretch();
    body()->addWidget(scroll, 1);

    m_empty->setObjectName(QStringLiteral("scanNothingFound"));
    m_empty->setWordWrap(true);
    typography::body(13.5, 400, colors::textSecondary).applyTo(m_empty);
    body()->addWidget(m_empty);

    m_hint->setObjectName(QStringLiteral("scanHint"));
    m_hint->setWordWrap(true);
    typography::body(12, 400, colors::textMuted).applyTo(m_hint);
    body()->addWidget(m_hint);

    // The one button spans the dialog: the row's leading stretch goes.
    delete buttonRow()->takeAt(0);
    // The text is left empty because refresh supplies it in the current language. refresh uses
    // m_close, so its first call has to come after this line.
    m_close = addButton(QString(), VireoButton::Variant::ghost, QDialog::Rejected, QStringLiteral("scanClose"));
    m_close->setExpand(true);

    connect(scanner, &NetworkPrinterScanner::candidate, this, &NetworkScanDialog::add);
    connect(scanner, &NetworkPrinterScanner::finished, this, [this] {
        if (m_closed) return;
        m_scanning = false;
        refresh();
    });
    refresh();
}

NetworkScanDialog::~NetworkScanDialog() = default;

void NetworkScanDialog::open() {
    // A second open neither restarts a running scan nor starts one after the dialog was closed.
    if (m_scanner && !m_scanning && !m_closed) {
        // Set before the call, so that a scan which finished inside scan() would leave the false
        // written by the finished handler in place.
        m_scanning = true;
        m_scanner->scan();
    }
    refresh();
    KitDialog::open();
}

void NetworkScanDialog::done(int result) {
    // Whatever closes the dialog ends the scan at its next batch.
    m_closed = true;
    // m_closed is already true, so a candidate or finished signal that arrives during or after the
    // cancel changes nothing.
    if (m_scanner) m_scanner->cancel();
    KitDialog::done(result);
}

void NetworkScanDialog::add(const PrinterCandidate& candidate) {
    if (m_closed) return;
    // Devices that answered as a printer come first, in the order found.
    const qsizetype at = candidate.answersStatus ? m_answering++ : m_found.size();
    // m_found keeps the answering devices in front, m_answering of them. With two printers and one
    // other device, a new printer goes to index 2, before the other device, and a new non-printer
    // goes to index 3, the end. The row is later inserted at the same index, so list and screen
    // keep one order.
    m_found.insert(at, candidate);
    auto* entry = new QWidget(m_list);
    auto* stack = new QVBoxLayout(entry);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    stack->addWidget(new Divider(Divider::Tone::light, entry));
    auto* row = new QWidget(entry);
    row->setObjectName(QStringLiteral("scanRow"));
    stack->addWidget(row);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(2, 10, 2, 10);
    line->setSpacing(12);
    auto* icon = new QLabel(QString(kPrinterGlyph), row);
    typography::body(22, 400, colors::brandText).applyTo(icon);
    icon->setFont(iconFont(22));  // after the text style, which sets a text face
    line->addWidget(icon);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    const QString address = candidate.host + QLatin1Char(':') + QString::number(candidate.port);
    // A known host name becomes the bold first line and the address a small second one. Without it
    // the address is the row's main text and takes the larger style.
    if (candidate.hostname) {
        auto* name = new QLabel(*candidate.hostname, row);
        name->setObjectName(QStringLiteral("scanRowName"));
        typography::body(14, 700).applyTo(name);
        texts->addWidget(name);
    }
    auto* where = new QLabel(address, row);
    where->setObjectName(QStringLiteral("scanRowAddress"));
    if (candidate.hostname) {
        typography::mono(12, colors::textSecondary).applyTo(where);
    } else {
        typography::mono(14, colors::text).applyTo(where);
    }
    texts->addWidget(where);
    line->addLayout(texts, 1);
    if (candidate.answersStatus) {
        auto* badge = new VireoBadge(tr("Impresora"), colors::brandText, colors::brandTint, row);
        badge->setObjectName(QStringLiteral("scanRowPrinter"));
        line->addWidget(badge);
    }
    // Relies on the equality of PrinterCandidate, so it decides what counts as the same printer.
    if (m_configured.contains(candidate)) {
        // Already one of the centre's printers: adding it again would only
        // make two printers of one.
        auto* added = new QLabel(tr("Ya añadida"), row);
        added->setObjectName(QStringLiteral("scanAlreadyAdded"));
        typography::body(13, 600, colors::textSecondary).applyTo(added);
        line->addWidget(added);
    } else {
        auto* pick = new VireoButton(tr("Agregar"), VireoButton::Variant::ghost, {}, row);
        pick->setObjectName(QStringLiteral("scanAdd"));
        // The candidate is captured by value because the reference given to add need not outlive
        // this call. m_picked is set before done, so it is ready for whoever hears that the dialog
        // was accepted.
        pick->setAction([this, candidate] {
            m_picked = candidate;
            done(QDialog::Accepted);
        });
        // Kept so that refresh can put the button's text in a new language.
        m_addButtons.append(pick);
        line->addWidget(pick);
    }
    // Rows are separated by thin lines (none above the first); the stretch
    // stays last.
    m_rows->insertWidget(int(at), entry);
    // A printer inserted at index 0 pushes the former first row down, and that row then needs its
    // line back. So all rows are gone through again, leaving out the stretch at the end.
    for (int i = 0; i < m_rows->count() - 1; ++i) {
        QWidget* each = m_rows->itemAt(i)->widget();
        if (auto* divider = each->findChild<Divider*>(QString(), Qt::FindDirectChildrenOnly)) divider->setVisible(i > 0);
    }
    refresh();
}

// Rewrites everything from the current state instead of patching it, so it can be called after any
// change, including a change of language.
void NetworkScanDialog::refresh() {
    setTitle(tr("Dispositivos en la red"));
    m_spinner->setVisible(m_scanning);
    const qsizetype n = m_found.size();
    if (m_scanning) {
        m_status->setText(tr("Buscando impresoras en la red local… puede tardar unos segundos."));
    } else if (n == 0) {
        m_status->setText(tr("Ningún dispositivo encontrado"));
    } else if (n == 1) {
        m_status->setText(tr("1 dispositivo encontrado"));
    } else {
        m_status->setText(tr("%1 dispositivos encontrados").arg(n));
    }
    // Which networks: the operator sees when the printer's is not among them.
    const QStringList searched = m_scanner ? m_scanner->searchedPrefixes() : QStringList();
    if (searched.isEmpty()) {
        // An empty list means different things by moment. While scanning, or with devices found,
        // nothing is said; only a finished or unstarted scan with no result reports that there is
        // no private network.
        m_networks->setText(m_scanning || n > 0 ? QString()
                                                : tr("Este equipo no está conectado a ninguna red local privada."));
    } else {
        QStringList networks;
        for (const QString& prefix : searched) networks << prefix + QStringLiteral(".0/24");
        m_networks->setText(tr("Redes buscadas: %1").arg(networks.join(QStringLiteral(", "))));
    }
    m_networks->setVisible(!m_networks->text().isEmpty());
    m_scroll->setVisible(n > 0);
    // Up to about five rows before the list scrolls, within the dialog's 520.
    m_scroll->setMinimumHeight(std::min(m_list->sizeHint().height(), kListHeight));
    // The scroll area and this text are never shown together, and during a scan without results
    // neither is: the status line speaks alone.
    m_empty->setVisible(n == 0 && !m_scanning);
    m_empty->setText(tr("No se encontró ningún dispositivo. Probá agregarla manualmente con su IP y puerto."));
    m_hint->setText(
        tr("¿No aparece la que buscás? Se puede agregar igual con \"Añadir impresora\" y su IP a mano."));
    m_close->setText(tr("Cerrar"));
    for (VireoButton* pick : m_addButtons) pick->setText(tr("Agregar"));
    // These labels are not kept in a list, so they are found again by the object name that add
    // gave them. Changing that name there would leave them untranslated here.
    for (QLabel* added : findChildren<QLabel*>(QStringLiteral("scanAlreadyAdded"))) added->setText(tr("Ya añadida"));
    if (isVisible()) center();  // grows from its middle as rows arrive
}

void NetworkScanDialog::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) refresh();
    KitDialog::changeEvent(event);
}

}  // namespace vireo
