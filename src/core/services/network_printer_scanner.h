#pragma once

#include <QCoroTask>
#include <QHostAddress>
#include <QList>
#include <QNetworkInterface>
#include <QObject>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/models/printer_candidate.h"

namespace vireo {

// One address of a network interface, with that interface's flags.
struct InterfaceAddress {
    QHostAddress address;
    QNetworkInterface::InterfaceFlags flags;
};

// What a scan tries and how long it waits; tests shorten them.
struct NetworkScanSettings {
    QList<int> ports{9100, 9101, 9102, 9103, 631};  // in probe order
    std::chrono::milliseconds probeTimeout{350};
    int batchSize = 48;  // probes in flight at once
    std::chrono::milliseconds lookupTimeout{400};
    // How long a device that accepted is given to answer a printer's status
    // question.
    std::chrono::milliseconds statusTimeout{300};
};

// Looks for printers on the computer's own IPv4 networks: every host 1..254 of
// each local /24 is tried on the printing ports, and each address and port
// that accepts a TCP connection is reported, with its reverse DNS name when it
// has one and whether it answered a receipt printer's status question (the
// one real-time command such printers answer without printing).
//
// The stream is this object's signals, so a dialog needs nothing but connects:
//   auto* scanner = new NetworkPrinterScanner(..., dialog);
//   connect(scanner, &NetworkPrinterScanner::candidate, dialog, ...);
//   connect(scanner, &NetworkPrinterScanner::finished, dialog, ...);
//   scanner->scan();
// and `cancel()` (or deleting the scanner) when the dialog closes. Candidates
// come in probe order (prefix, host, then port in the settings' order), a
// batch at a time; `finished` follows the last probe. After `cancel()` nothing
// more is emitted, not even `finished`: the batch in flight runs to its end
// and no further batch starts. Signals are only ever emitted from the event
// loop, never from inside `scan()`.
class NetworkPrinterScanner final : public QObject {
    Q_OBJECT

public:
    using Settings = NetworkScanSettings;
    // The /24 prefixes to scan, such as "192.168.1".
    using PrefixSource = std::function<QStringList()>;
    // The name a reverse lookup of an address gives (possibly empty), or none
    // when the lookup fails.
    using NameLookup = std::function<QCoro::Task<std::optional<QString>>(QString address)>;

    // Without a lookup, the reverse DNS lookup with the settings' time-out.
    explicit NetworkPrinterScanner(PrefixSource prefixes = &NetworkPrinterScanner::localSubnetPrefixes,
                                   Settings settings = {}, NameLookup lookup = {}, QObject* parent = nullptr);
    ~NetworkPrinterScanner() override;

    // Starts the scan once; a second call does nothing.
    void scan();
    // Nothing more is emitted after this; the scan stops before its next batch.
    void cancel();
    // True from `scan()` until the last batch has run or the scan has stopped
    // after `cancel()`.
    bool isScanning() const { return m_scanning; }
    // The /24 networks the running or last scan searched ("192.168.1").
    const QStringList& searchedPrefixes() const { return m_searched; }

    // The product's prefixes. The installation setting VIREO_SCAN_SUBNETS
    // (environment, or "scan/subnets" in the installation's ini file), when
    // present, replaces interface discovery, so a test bed or demo can confine
    // a scan to addresses it owns such as "127.0.0".
    static QStringList localSubnetPrefixes();
    static QStringList configuredPrefixes(const QString& iniPath, const QProcessEnvironment& env,
                                           const std::function<QList<InterfaceAddress>()>& interfaces);
    // Every private IPv4 address (10/8, 172.16/12, 192.168/16) of an
    // interface that is up and running, taken as a /24: each prefix once, in
    // the order first seen, at most kMaxPrefixes.
    static constexpr qsizetype kMaxPrefixes = 16;
    static QStringList subnetPrefixes(const QList<InterfaceAddress>& addresses);
    // A comma-separated list of prefixes (three numbers 0..255); anything
    // else in it is left out with a warning.
    static QStringList prefixesFromSetting(const QString& text);

    // Asks for the reverse DNS name of an address, giving up (and abandoning
    // the lookup) after `timeout`.
    static QCoro::Task<std::optional<QString>> reverseLookup(QString address, std::chrono::milliseconds timeout);

Q_SIGNALS:
    void candidate(const vireo::PrinterCandidate& candidate);
    void finished();

private:
    struct ScanPlan;

    QCoro::Task<void> run();
    // The batches from `start` on, one after another, each answered through
    // finishFor: nothing of the scanner is touched across a batch.
    QCoro::Task<void> scanFrom(std::shared_ptr<const ScanPlan> plan, size_t start);
    static QCoro::Task<std::vector<PrinterCandidate>> probeBatch(std::shared_ptr<const ScanPlan> plan, size_t start,
                                                                size_t end);

    PrefixSource m_prefixes;
    Settings m_settings;
    NameLookup m_lookup;
    bool m_started = false;
    QStringList m_searched;
    bool m_scanning = false;
    bool m_cancelled = false;
};

}  // namespace vireo
