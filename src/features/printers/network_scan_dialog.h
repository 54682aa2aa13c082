#pragma once

#include <QList>
#include <QPointer>

#include <optional>

#include "core/models/printer_candidate.h"
#include "widgets/kit_dialog.h"

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace vireo {

class NetworkPrinterScanner;
class Spinner;

// Runs one scan of the local network and lists the devices as they answer;
// "Agregar" on a row closes the dialog with that device as its answer. Any
// other way of closing it answers nothing, and closing ends the scan.
class NetworkScanDialog final : public KitDialog {
    Q_OBJECT

public:
    // Takes the scanner over; it starts when the dialog opens. A device at
    // one of `configured` (host and port of the centre's printers) is marked
    // as already added and offers nothing to add.
    NetworkScanDialog(NetworkPrinterScanner* scanner, QWidget* parent, QList<PrinterCandidate> configured = {});
    ~NetworkScanDialog() override;

    const std::optional<PrinterCandidate>& picked() const { return m_picked; }
    bool isScanning() const { return m_scanning; }
    const QList<PrinterCandidate>& found() const { return m_found; }

public Q_SLOTS:
    void open() override;
    void done(int result) override;

protected:
    void changeEvent(QEvent* event) override;

private:
    void add(const PrinterCandidate& candidate);
    void refresh();

    QList<PrinterCandidate> m_configured;
    QPointer<NetworkPrinterScanner> m_scanner;
    Spinner* m_spinner;
    QLabel* m_status;
    QLabel* m_networks;
    QWidget* m_scroll;
    QWidget* m_list;
    QVBoxLayout* m_rows;
    QLabel* m_empty;
    QLabel* m_hint;
    VireoButton* m_close;
    QList<PrinterCandidate> m_found;  // in the order shown
    qsizetype m_answering = 0;        // how many of them answered as a printer
    QList<VireoButton*> m_addButtons;
    std::optional<PrinterCandidate> m_picked;
    bool m_scanning = false;
    bool m_closed = false;
};

}  // namespace vireo
