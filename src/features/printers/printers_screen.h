#pragma once

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

#include "app/config_write.h"
#include "core/models/printer.h"

class QLabel;
class QVBoxLayout;

namespace vireo {

class AppLogger;
class BusyController;
class NetworkPrinterScanner;
class NetworkScanDialog;
class PrinterHealthMonitor;
class PrinterFormDrawer;
class SessionController;
class VireoButton;
class VireoCard;
class WindowsBridgeCard;
class WindowsBridgeController;

// The centre's printers on the server: the list with test, edit and delete,
// adding one by hand or from a scan of the local network, and the USB
// printer bridge of this computer under the list.
class PrintersScreen final : public QWidget {
    Q_OBJECT

public:
    struct Services {
        SessionController& session;
        BusyController& busy;
        AppLogger& logger;
        WindowsBridgeController& bridge;
        // The scanner of one scan of the local network.
        std::function<NetworkPrinterScanner*()> makeScanner = {};
        // Each row's chip, asked while the screen is in sight; none without it.
        PrinterHealthMonitor* health = nullptr;
    };

    explicit PrintersScreen(Services services, QWidget* parent = nullptr);
    ~PrintersScreen() override;

    bool isCompact() const { return m_compact; }
    // The printers the list shows, in the configuration's order.
    const QList<Printer>& shownPrinters() const { return m_shown; }
    WindowsBridgeCard* bridgeCard() const { return m_bridgeCard; }

    // Starts a new printer, with what a scan found when given.
    void openCreate(std::optional<QString> host = std::nullopt, std::optional<int> port = std::nullopt,
                    std::optional<QString> name = std::nullopt);
    void openEdit(const Printer& printer);
    void closeForm();
    // Validates the form and creates or updates the printer on the server.
    QCoro::Task<void> save();
    bool isFormOpen() const { return m_formOpen; }
    bool isSaving() const { return m_saving; }
    std::optional<qint64> editingId() const { return m_editingId; }
    PrinterFormDrawer* form() const { return m_form; }
    // Scans the network; a device picked in the dialog starts a new printer.
    QCoro::Task<void> openScanDialog();
    // Asks for a confirmation, then deletes the printer on the server.
    QCoro::Task<void> deletePrinter(Printer printer);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void retranslate();
    // Makes the rows again from the configuration's printers.
    void rebuildRows();
    void showHealth();
    void showToast(const QString& message, bool error = false);
    void placeForm();
    // The drawer over its backdrop, against the right edge.
    void showForm();
    void setSaving(bool saving);

    Services m_services;
    ConfigWrite m_write;
    QPointer<PrinterHealthMonitor> m_health;
    bool m_compact = false;
    QList<Printer> m_shown;
    QVBoxLayout* m_column;
    QLabel* m_title;
    QLabel* m_subtitle;
    QWidget* m_actions;
    VireoButton* m_add;
    VireoButton* m_scan;
    VireoCard* m_listCard;
    QLabel* m_empty;
    QWidget* m_rows;
    WindowsBridgeCard* m_bridgeCard;
    QWidget* m_backdrop;
    PrinterFormDrawer* m_form;
    bool m_formOpen = false;
    QPointer<QWidget> m_focusBeforeForm;
    bool m_focusBeforeByKeyboard = false;
    bool m_saving = false;
    std::optional<qint64> m_editingId;
    // The configuration the open form was started from: what its save sends.
    QString m_formBase;
};

}  // namespace vireo
