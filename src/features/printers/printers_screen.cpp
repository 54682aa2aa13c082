/*
 * Shows the printers of the session's configuration as a list of rows and runs the operator's
 * actions on them: create, edit, test, delete and scan. The list is a copy taken by rebuildRows(),
 * which runs again when the session reports a new configuration, so the write handlers leave the
 * rows alone. One form drawer serves new and existing printers; m_editingId tells which. The
 * configuration's etag is taken when the form or the delete dialog opens, not when the request
 * leaves, so that a change made meanwhile can be told as a conflict. Work that waits carries its
 * own copies, because rows, dialogs and form state may change before it resumes.
 */
#include "features/printers/printers_screen.h"

#include <QApplication>

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>

#include "app/busy_controller.h"
#include "app/printer_health_monitor.h"
#include "app/session_controller.h"
#include "core/services/app_logger.h"
#include "core/services/network_printer_scanner.h"
#include "core/network/hardware_repository.h"
#include "core/utils/finish_for.h"
#include "core/utils/unhandled.h"
#include "features/common/config_write_notice.h"
#include "features/common/health_viewing.h"
#include "features/printers/network_scan_dialog.h"
#include "features/printers/printer_form_drawer.h"
#include "features/printers/printer_row.h"
#include "features/common/test_print_action.h"
#include "features/printers/windows_bridge_card.h"
#include "theme/theme.h"
#include "widgets/divider.h"
#include "widgets/kit_dialog.h"
#include "widgets/screen_page.h"
#include "widgets/scroll_page.h"
#include "widgets/toast.h"
#include "widgets/vireo_button.h"
#include "widgets/vireo_card.h"

namespace vireo {

namespace {

const QString kTag = QStringLiteral("PrintersScreen");
constexpr QChar kAddGlyph(0xE145);     // add
constexpr QChar kSearchGlyph(0xEB31);  // wifi_find

// Dims the screen behind the form; a press on it closes the form.
class FormBackdrop final : public QWidget {
public:
    // The callback is called without a check, so it must not be empty.
    FormBackdrop(QWidget* screen, std::function<void()> pressed) : QWidget(screen), m_pressed(std::move(pressed)) {
        setObjectName(QStringLiteral("formBackdrop"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), colors::drawerScrim);
    }
    // The base handler, which would ignore the event, is not called: the press ends here and does
    // not travel on to the screen.
    void mousePressEvent(QMouseEvent*) override { m_pressed(); }

private:
    std::function<void()> m_pressed;
};

// The draft and the etag come by value because a coroutine keeps its parameters in its frame,
// where they outlast the caller's locals; the repository is a reference and must outlive the
// request. The id is tested for presence, not for its value, so even an id of 0 would mean an
// update.
QCoro::Task<void> sendPrinter(HardwareRepository& repository, std::optional<qint64> editingId, PrinterDraft draft,
                              QString etag) {
    if (editingId) {
        co_await repository.updatePrinter(*editingId, std::move(draft), std::move(etag));
    } else {
        co_await repository.createPrinter(std::move(draft), std::move(etag));
    }
}

QCoro::Task<void> sendDeletion(HardwareRepository& repository, qint64 printerId, QString etag) {
    co_await repository.deletePrinter(printerId, std::move(etag));
}

// The host and port of each printer but `except`, as a scan reports them.
QList<PrinterCandidate> endpointsOf(const QList<Printer>& printers, std::optional<qint64> except) {
    QList<PrinterCandidate> endpoints;
    for (const Printer& printer : printers) {
        // A plain id compared with an empty optional is always unequal, so std::nullopt keeps the
        // whole list, while 7 leaves out printer 7. The host is trimmed because a padded one would
        // not match the same address without padding.
        if (printer.id != except) endpoints.append(PrinterCandidate{printer.host.trimmed(), int(printer.port)});
    }
    return endpoints;
}

// Without a loaded configuration the answer is an empty list, which the screen shows as its "no
// printers" line.
QList<Printer> configuredPrinters(const SessionController& session) {
    const auto& config = session.state().config;
    return config ? config->printers : QList<Printer>{};
}

}  // namespace

// The later members read m_services and not the parameter, which has been moved from; this relies
// on m_services being declared first in the class.
PrintersScreen::PrintersScreen(Services services, QWidget* parent)
    : QWidget(parent),
      m_services(std::move(services)),
      m_write(m_services.session, m_services.busy, m_services.logger, kTag),
      m_health(m_services.health) {
    // Filled in here so that openScanDialog() can call it without a check.
    if (!m_services.makeScanner) m_services.makeScanner = [] { return new NetworkPrinterScanner(); };
    const ScreenPage screenPage = buildScreenPage(this, QStringLiteral("printers"), 18);
    QWidget* page = screenPage.scroll->page();
    m_column = screenPage.column;
    m_title = screenPage.title;
    m_subtitle = screenPage.subtitle;

    // It gets no layout here: the first resizeEvent() makes one to suit the width, which is why
    // that method tests for a missing layout too. The buttons stay without text until
    // retranslate().
    m_actions = new QWidget(page);
    m_add = new VireoButton(QString(), VireoButton::Variant::primary, kAddGlyph, m_actions);
    m_add->setObjectName(QStringLiteral("printersAdd"));
    m_add->setAction([this] { openCreate(); });
    m_scan = new VireoButton(QString(), VireoButton::Variant::ghost, kSearchGlyph, m_actions);
    m_scan->setObjectName(QStringLiteral("printersScan"));
    m_scan->setAction([this] { spawn(openScanDialog(), QStringLiteral("PrintersScreen.openScanDialog")); });
    m_column->addWidget(m_actions);
    m_column->addSpacing(18);

    m_listCard = new VireoCard(page);
    m_listCard->setObjectName(QStringLiteral("printersList"));
    m_empty = new QLabel(m_listCard);
    m_empty->setObjectName(QStringLiteral("printersEmpty"));
    setKitRole(m_empty, "cardNote");  // a card's only line, inset like its rows
    typography::body(14, 400, colors::textSecondary).applyTo(m_empty);
    m_listCard->body()->addWidget(m_empty);
    m_rows = new QWidget(m_listCard);
    auto* rows = new QVBoxLayout(m_rows);
    rows->setContentsMargins(0, 4, 0, 4);
    rows->setSpacing(0);
    m_listCard->body()->addWidget(m_rows);
    m_column->addWidget(m_listCard);
    m_column->addSpacing(18);

    m_bridgeCard = new WindowsBridgeCard(m_services.bridge, page);
    m_column->addWidget(m_bridgeCard);
    m_column->addStretch();

    // The backdrop and the form are children of the screen, not of the scrolling page, and belong
    // to no layout. They stay put while the page scrolls, and placeForm() has to set their
    // geometry.
    m_backdrop = new FormBackdrop(this, [this] { closeForm(); });
    m_backdrop->hide();
    m_form = new PrinterFormDrawer(this);
    m_form->setObjectName(QStringLiteral("printerForm"));
    m_form->hide();
    connect(m_form, &PrinterFormDrawer::closeRequested, this, &PrintersScreen::closeForm);
    connect(m_form, &PrinterFormDrawer::saveRequested, this,
            [this] { spawn(save(), QStringLiteral("PrintersScreen.save")); });

    connect(&m_services.session, &SessionController::configChanged, this, &PrintersScreen::rebuildRows);
    // The monitor is optional; without it the rows are never given a health value.
    if (m_health) {
        connect(m_health, &PrinterHealthMonitor::healthChanged, this, &PrintersScreen::showHealth);
        viewHealthWhileSeen(this, *m_health);
    }
    // Must be set before rebuildRows(), which builds each row for this mode. resizeEvent() builds
    // them again only when the mode changes.
    m_compact = width() < kCompactBelow;
    retranslate();
    rebuildRows();
}

PrintersScreen::~PrintersScreen() {
    // The pointer is a QPointer: if the monitor was destroyed first it is null, and there is
    // nothing to deregister from.
    if (m_health) m_health->removeViewer(this);
}

// Covers only the widgets that live as long as the screen. Rows take their texts when they are
// built, so a language change needs rebuildRows() as well.
void PrintersScreen::retranslate() {
    m_title->setText(tr("Impresoras"));
    m_subtitle->setText(tr("Impresoras físicas vinculadas a este centro."));
    m_add->setText(tr("Añadir impresora"));
    m_scan->setText(tr("Buscar en la red"));
    m_empty->setText(tr("Sin impresoras todavía."));
}

void PrintersScreen::rebuildRows() {
    m_shown = configuredPrinters(m_services.session);
    QLayout* rows = m_rows->layout();
    // takeAt() hands over the layout item but not the widget in it, so each is disposed of
    // separately. The widget goes with deleteLater(), so that a row whose signal is still being
    // handled is not destroyed under its own handler.
    while (QLayoutItem* item = rows->takeAt(0)) {
        if (QWidget* widget = item->widget()) widget->deleteLater();
        delete item;
    }
    m_empty->setVisible(m_shown.isEmpty());
    m_rows->setVisible(!m_shown.isEmpty());
    bool first = true;
    for (const Printer& printer : m_shown) {
        // A divider goes before every row but the first: three printers give row, divider, row,
        // divider, row, with no line at the end.
        if (!first) rows->addWidget(new Divider(Divider::Tone::light, m_rows));
        first = false;
        auto* row = new PrinterRow(printer, m_compact, m_rows);
        connect(row, &PrinterRow::testRequested, this, [this](const Printer& target) {
            spawn(runTestPrint(this, m_services.session, m_services.busy, target.id, target.name),
                  QStringLiteral("PrintersScreen.runTestPrint"));
        });
        connect(row, &PrinterRow::editRequested, this, &PrintersScreen::openEdit);
        connect(row, &PrinterRow::deleteRequested, this, [this](const Printer& target) {
            // The target refers to the row's own printer. deletePrinter() takes a copy, since the
            // row may be rebuilt while the confirmation is open.
            spawn(deletePrinter(target), QStringLiteral("PrintersScreen.delete"));
        });
        rows->addWidget(row);
    }
    // New rows know no health yet; this gives them what the monitor already holds instead of
    // leaving them bare until its next signal.
    showHealth();
}

void PrintersScreen::showHealth() {
    if (!m_health) return;
    for (PrinterRow* row : m_rows->findChildren<PrinterRow*>(Qt::FindDirectChildrenOnly)) {
        row->setHealth(m_health->health(row->printer()));
    }
}

void PrintersScreen::placeForm() {
    m_backdrop->setGeometry(rect());
    // Against the right edge; as wide as the window when the window is narrow.
    const int width = window()->width() < kCompactBelow ? this->width() : std::min(PrinterFormDrawer::kWidth, this->width());
    // In a window that is not compact, a screen 1000 wide puts the form at x = 580 with a width of
    // 420. A screen only 400 wide there gets a form of 400 at x = 0, since the width is capped by
    // the screen's own.
    m_form->setGeometry(this->width() - width, 0, width, height());
}

void PrintersScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeForm();
    const bool compact = width() < kCompactBelow;
    setScreenPageCompact(m_column, m_title, compact);
    // The two buttons share a row when wide, and stand full width when compact.
    if (m_actions->layout() == nullptr || compact != m_compact) {
        // A widget keeps its current layout until that one is deleted, so the old one goes first.
        // Deleting a layout leaves its widgets alive, and both buttons move to the new one.
        delete m_actions->layout();
        QBoxLayout* buttons = compact ? static_cast<QBoxLayout*>(new QVBoxLayout(m_actions))
                                      : static_cast<QBoxLayout*>(new QHBoxLayout(m_actions));
        buttons->setContentsMargins(0, 0, 0, 0);
        buttons->setSpacing(10);
        buttons->addWidget(m_add);
        buttons->addWidget(m_scan);
        if (!compact) buttons->addStretch();
    }
    // The stored mode changes only now: the test for the buttons above needs the old value, and
    // rebuildRows() below needs the new one.
    if (compact != m_compact) {
        m_compact = compact;
        retranslate();
        rebuildRows();
    }
}

void PrintersScreen::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
        rebuildRows();
    }
    QWidget::changeEvent(event);
}

void PrintersScreen::showToast(const QString& message, bool error) {
    showVireoToast(this, message, error ? VireoToastType::error : VireoToastType::success);
}

void PrintersScreen::openCreate(std::optional<QString> host, std::optional<int> port, std::optional<QString> name) {
    // No id makes save() create a printer and lets showForm() compare the address with all the
    // printers shown.
    m_editingId.reset();
    m_formBase = m_services.session.configEtag();
    PrinterDraft draft;
    // What the caller leaves out keeps the draft's default: a scanned device without a host name
    // still fills in host and port.
    if (name) draft.name = *name;
    if (host) draft.host = *host;
    if (port) draft.port = *port;
    m_form->open(draft, false);
    showForm();
}

void PrintersScreen::openEdit(const Printer& printer) {
    // Set before showForm(), which leaves this printer out of the addresses to warn about;
    // otherwise its own address would count as taken.
    m_editingId = printer.id;
    m_formBase = m_services.session.configEtag();
    m_form->open(PrinterDraft::fromPrinter(printer), true);
    showForm();
}

void PrintersScreen::showForm() {
    m_form->setOtherPrinters(endpointsOf(m_shown, m_editingId));
    m_formOpen = true;
    placeForm();
    m_backdrop->show();
    // Raised before the form, so that the form ends up on top and receives its own presses.
    m_backdrop->raise();
    m_form->show();
    m_form->raise();
    // The keyboard goes with it, as into a dialog (Tab and Escape work at
    // once), and comes back where it was when it closes.
    if (isVisible()) {
        // Read before focusFirstField() moves the focus. How the widget got its focus is noted as
        // well, because that cannot be asked once it has lost it.
        m_focusBeforeForm = QApplication::focusWidget();
        m_focusBeforeByKeyboard = m_focusBeforeForm && hasKeyboardFocus(m_focusBeforeForm);
        m_form->focusFirstField();
    }
}

void PrintersScreen::closeForm() {
    // The draft and the editing id stay until the next open replaces them.
    m_formOpen = false;
    // Asked before hiding, because Qt takes the focus away from a widget that is hidden. If the
    // operator's focus was outside the form, it is left where it is.
    const bool hadFocus = m_form->isAncestorOf(QApplication::focusWidget());
    m_form->hide();
    m_backdrop->hide();
    // Ringed again only if it was ringed before (reached with the keyboard).
    if (hadFocus && m_focusBeforeForm && m_focusBeforeForm->isVisible()) {
        if (m_focusBeforeByKeyboard) {
            giveKeyboardFocus(m_focusBeforeForm);
        } else {
            m_focusBeforeForm->setFocus(Qt::OtherFocusReason);
        }
    }
    // Forgotten, so that another close without an open in between does not pull the focus back. It
    // may already be null: a row's edit button goes when the list is rebuilt.
    m_focusBeforeForm = nullptr;
}

// Keeps the two flags in step: m_saving stops a second save() from starting, and the form shows
// that one is running.
void PrintersScreen::setSaving(bool saving) {
    m_saving = saving;
    m_form->setSaving(saving);
}

QCoro::Task<void> PrintersScreen::save() {
    if (!m_services.session.state().config || m_saving) return nothingToWaitFor();
    // Checked before the saving state is set, so a refused value leaves the form ready for
    // correction.
    if (!m_form->validateAll()) return nothingToWaitFor();
    setSaving(true);
    const PrinterDraft request = m_form->draft();
    // What the server receives: without the white space the form accepted.
    const QString name = request.name.trimmed();
    const QString where = QStringLiteral("\"%1\" (%2:%3)").arg(name, request.host.trimmed(), QString::number(request.port));
    // Copied, since m_editingId may belong to another printer by the time the request runs.
    const std::optional<qint64> editingId = m_editingId;
    const ConfigWrite::Lines lines{
        editingId ? QStringLiteral("impresora %1 editada: %2").arg(*editingId).arg(where)
                  : QStringLiteral("impresora añadida: ") + where,
        QStringLiteral("fallo al guardar impresora \"%1\"").arg(name)};
    // A plain lambda that returns the task of a free coroutine. Were it a coroutine itself, its
    // captures would live in the lambda object and could be gone when it resumes; sendPrinter()
    // has its own copies.
    const auto write = [editingId, request](HardwareRepository& repository, QString etag) {
        return sendPrinter(repository, editingId, request, std::move(etag));
    };
    return finishFor(
        this, m_write.run(m_formBase, write, lines),
        [this, name](const ConfigWriteResult& result) {
            // Cleared whatever the outcome, or the guard at the top of save() would refuse every
            // later attempt.
            setSaving(false);
            // Only a saved printer closes the form. After a failure other than a conflict
            // m_formBase stays as it was, so a retry is still sent against the configuration the
            // form was started from.
            if (result.outcome == ConfigWriteResult::Outcome::saved) {
                closeForm();
            } else if (result.outcome == ConfigWriteResult::Outcome::conflict) {
                // The form keeps the operator's values, now against the
                // reloaded configuration: saving again applies them.
                m_formBase = m_services.session.configEtag();
            }
            showConfigWriteResult(this, result, tr("Impresora \"%1\" guardada.").arg(name), saveAgainConflictText());
        },
        [this] { setSaving(false); });
}

QCoro::Task<void> PrintersScreen::openScanDialog() {
    // The dialog may go before its answer is read (with the window).
    const QPointer<NetworkScanDialog> dialog =
        new NetworkScanDialog(m_services.makeScanner(), this, endpointsOf(m_shown, std::nullopt));
    return finishFor(this, dialog->ask(), [this, dialog] {
        if (!dialog) return;
        const std::optional<PrinterCandidate> picked = dialog->picked();
        dialog->deleteLater();
        // A dialog closed without a choice ends here. A picked device only fills the form; nothing
        // is sent until the operator saves.
        if (picked) openCreate(picked->host, picked->port, picked->hostname);
    });
}

QCoro::Task<void> PrintersScreen::deletePrinter(Printer printer) {
    const QPointer<KitDialog> dialog = new KitDialog(this);
    dialog->setObjectName(QStringLiteral("deletePrinterDialog"));
    dialog->setTitle(tr("¿Eliminar \"%1\"?").arg(printer.name));
    auto* content = new QLabel(
        tr("Los trabajos que apunten a esta impresora dejarán de poder imprimirse hasta que se reasignen a otra."),
        dialog);
    content->setWordWrap(true);
    typography::body(14, 400, colors::textSecondary).applyTo(content);
    dialog->body()->addWidget(content);
    constexpr int kCancel = 2;
    constexpr int kConfirm = 3;
    dialog->addButton(tr("Cancelar"), VireoButton::Variant::ghost, kCancel, QStringLiteral("deleteCancel"));
    dialog->addButton(QStringLiteral("Eliminar"), VireoButton::Variant::danger, kConfirm,  // l10n: same in both
                      QStringLiteral("deleteConfirm"));
    // The deletion is of the printer as the list showed it.
    const QString base = m_services.session.configEtag();
    // The answer comes after this method has returned, so the printer and the etag are captured by
    // value.
    return finishFor(this, dialog->ask(), [this, dialog, printer, base](int answer) -> QCoro::Task<void> {
        if (dialog) dialog->deleteLater();
        // Anything but the confirm button counts as a refusal. The configuration is checked here
        // because the session may have lost it while the dialog was open.
        if (answer != kConfirm || !m_services.session.state().config) return nothingToWaitFor();
        const ConfigWrite::Lines lines{QStringLiteral("impresora \"%1\" eliminada").arg(printer.name),
                                       QStringLiteral("fallo al eliminar \"%1\"").arg(printer.name)};
        const qint64 printerId = printer.id;
        const auto write = [printerId](HardwareRepository& repository, QString etag) {
            return sendDeletion(repository, printerId, std::move(etag));
        };
        // The name is copied once more, because this callback can outlive the outer lambda and its
        // captured printer.
        return finishFor(this, m_write.run(base, write, lines), [this, name = printer.name](const ConfigWriteResult& result) {
            // Unlike the form after a conflict, nothing is kept for a retry: repeating the
            // deletion opens a new dialog, which takes the etag of the reloaded configuration.
            showConfigWriteResult(
                this, result, tr("Impresora \"%1\" eliminada.").arg(name),
                tr("Otro equipo cambió la configuración. Se recargó — repite la acción si todavía hace falta."));
        });
    });
}

}  // namespace vireo
