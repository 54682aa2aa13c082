#pragma once

#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

#include "core/services/network_printer_scanner.h"

class QComboBox;
class QLabel;

namespace vireo {

class ErrorBanner;
class PrinterHealthChip;
class StatusDot;
class VireoButton;
class VireoCardHeader;
class WindowsBridgeController;
struct WindowsBridgeState;

// The card from which the operator shares a printer installed on this
// computer (a USB thermal printer) on the local network, port 9100: the
// choice of printer and a start button while idle, the address the centre
// must use and a stop button while serving. A printer whose driver refuses
// raw documents is marked in the choice and cannot be shared; one whose
// driver filters carries a note. While serving, what the spooler says of
// the printer (paused, offline, out of paper, jobs held in error) is shown
// as a network printer's health is, and when the firewall keeps other
// computers out, so does the card, with a button to allow them in.
class WindowsBridgeCard final : public QWidget {
    Q_OBJECT

public:
    using InterfaceSource = std::function<QList<InterfaceAddress>()>;

    // Shares on `port` (tests use a free one instead of the printing port).
    explicit WindowsBridgeCard(WindowsBridgeController& controller, QWidget* parent = nullptr,
                               const InterfaceSource& interfaces = &WindowsBridgeCard::systemInterfaces,
                               int port = 9100);
    ~WindowsBridgeCard() override;

    // The address other computers reach this one at: the first IPv4 address
    // that is neither loopback nor link-local, in the system's order.
    static std::optional<QString> lanAddress(const QList<InterfaceAddress>& addresses);
    static QList<InterfaceAddress> systemInterfaces();

    std::optional<QString> selectedPrinter() const { return m_selected; }

protected:
    void changeEvent(QEvent* event) override;
    // The firewall is asked again each time the card is seen: the operator
    // or a technician may have changed it meanwhile.
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    void refreshFirewall(const WindowsBridgeState& state);
    void startSharing();

    WindowsBridgeController& m_controller;
    int m_sharePort;
    std::optional<QString> m_selected;
    std::optional<QString> m_address;
    VireoCardHeader* m_header;
    QWidget* m_refresh;
    QLabel* m_explanation;
    ErrorBanner* m_error;
    QWidget* m_idle;
    QLabel* m_noPrinters;
    QWidget* m_choice;
    QComboBox* m_printers;
    VireoButton* m_start;
    QWidget* m_rawBox;
    QLabel* m_rawRefused;
    QLabel* m_rawNote;
    QWidget* m_running;
    StatusDot* m_dot;
    QLabel* m_serving;
    PrinterHealthChip* m_printerState;
    QLabel* m_printerStateNote;
    QLabel* m_where;
    VireoButton* m_stop;
    QWidget* m_firewallBox;
    QLabel* m_firewallText;
    VireoButton* m_firewallAllow;
    QLabel* m_firewallNote;
};

}  // namespace vireo
