#include "core/services/network_printer_scanner.h"

#include <QDebug>
#include <QHostInfo>
#include <QPointer>
#include <QSettings>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "core/network/socket_events.h"
#include "core/utils/delete_later.h"
#include "core/utils/finish_for.h"
#include "core/utils/installation_settings.h"
#include "core/utils/notifier.h"
#include "core/utils/unhandled.h"
#include "core/utils/waits.h"

namespace vireo {
namespace {

constexpr int kFirstHost = 1;
constexpr int kLastHost = 254;

const QString kSubnetsVariable = QStringLiteral("VIREO_SCAN_SUBNETS");
const QString kSubnetsKey = QStringLiteral("scan/subnets");

struct Probe {
    QString host;
    int port = 0;
};

// A name that says nothing beyond the address is no name.
std::optional<QString> meaningfulName(const QString& address, const std::optional<QString>& name) {
    if (!name || name->isEmpty() || *name == address) return std::nullopt;
    return name;
}

QList<InterfaceAddress> systemInterfaceAddresses() {
    QList<InterfaceAddress> addresses;
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& interface : interfaces) {
        const auto entries = interface.addressEntries();
        for (const QNetworkAddressEntry& entry : entries) addresses.append({entry.ip(), interface.flags()});
    }
    return addresses;
}

// Asks a connected device for its status the way a receipt printer is asked
// (DLE EOT 1, which it answers with one byte and never prints) and says
// whether anything came back before the time-out.
QCoro::Task<bool> answersStatus(QTcpSocket& socket, std::chrono::milliseconds timeout) {
    SocketEvents events(socket);
    socket.write(QByteArray("\x10\x04\x01", 3));
    co_await waitUntil(
        &events, &SocketEvents::changed,
        [&socket] { return socket.bytesAvailable() > 0 || socket.state() != QAbstractSocket::ConnectedState; },
        QDeadlineTimer(timeout));
    co_return socket.bytesAvailable() > 0;
}

// Tries one TCP connection and, when it accepts, asks for a printer's
// status and reports the device. The socket fails fast on a refusal
// (errorOccurred) instead of waiting out the time-out.
QCoro::Task<std::optional<PrinterCandidate>> probe(QString host, int port, NetworkScanSettings settings,
                                                   NetworkPrinterScanner::NameLookup lookup) {
    // Deleted later: the socket may still be inside one of its own signals.
    std::unique_ptr<QTcpSocket, DeleteLater> socket(new QTcpSocket());
    QTcpSocket* raw = socket.get();
    SocketEvents events(*raw);
    raw->connectToHost(host, static_cast<quint16>(port));
    co_await waitUntil(
        &events, &SocketEvents::changed,
        [raw] {
            return raw->state() == QAbstractSocket::ConnectedState ||
                   raw->state() == QAbstractSocket::UnconnectedState;
        },
        QDeadlineTimer(settings.probeTimeout));
    if (raw->state() != QAbstractSocket::ConnectedState) {
        raw->abort();
        co_return std::nullopt;
    }
    // Only a status question is sent, never anything a printer would print,
    // and the close is not waited for.
    const bool printer = co_await answersStatus(*raw, settings.statusTimeout);
    raw->abort();

    const std::optional<QString> name = co_await lookup(host);
    PrinterCandidate found{host, port, meaningfulName(host, name)};
    found.answersStatus = printer;
    co_return found;
}


}  // namespace

NetworkPrinterScanner::NetworkPrinterScanner(PrefixSource prefixes, Settings settings, NameLookup lookup,
                                             QObject* parent)
    : QObject(parent), m_prefixes(std::move(prefixes)), m_settings(std::move(settings)), m_lookup(std::move(lookup)) {
    if (!m_lookup) {
        m_lookup = [timeout = m_settings.lookupTimeout](QString address) {
            return reverseLookup(std::move(address), timeout);
        };
    }
    if (m_settings.batchSize < 1) m_settings.batchSize = 1;
    // A port outside the TCP range would wrap round to another port.
    m_settings.ports.removeIf([](int port) { return port < 1 || port > 65535; });
}

NetworkPrinterScanner::~NetworkPrinterScanner() = default;

void NetworkPrinterScanner::scan() {
    if (m_started) return;
    m_started = true;
    m_scanning = true;
    // Started from the event loop so that no signal reaches the caller while
    // it is still inside scan().
    QTimer::singleShot(0, this, [this] { spawn(run(), QStringLiteral("NetworkPrinterScanner::scan")); });
}

void NetworkPrinterScanner::cancel() { m_cancelled = true; }

struct NetworkPrinterScanner::ScanPlan {
    std::vector<Probe> probes;
    Settings settings;
    NameLookup lookup;
};

// One batch of probes, all in flight together and then collected in probe
// order. Holds what it uses.
QCoro::Task<std::vector<PrinterCandidate>> NetworkPrinterScanner::probeBatch(std::shared_ptr<const ScanPlan> plan,
                                                                             size_t start, size_t end) {
    std::vector<QCoro::Task<std::optional<PrinterCandidate>>> inFlight;
    inFlight.reserve(end - start);
    for (size_t i = start; i < end; ++i) {
        inFlight.push_back(probe(plan->probes[i].host, plan->probes[i].port, plan->settings, plan->lookup));
    }
    std::vector<PrinterCandidate> found;
    for (auto& task : inFlight) {
        std::optional<PrinterCandidate> result = co_await std::move(task);
        if (result) found.push_back(std::move(*result));
    }
    co_return found;
}

QCoro::Task<void> NetworkPrinterScanner::run() {
    const QStringList prefixes = m_prefixes();
    m_searched = prefixes;
    // What the batches need, held by them: the scanner may go while a batch
    // is in flight.
    auto plan = std::make_shared<ScanPlan>();
    plan->settings = m_settings;
    plan->lookup = m_lookup;
    plan->probes.reserve(static_cast<size_t>(prefixes.size()) * (kLastHost - kFirstHost + 1) *
                         static_cast<size_t>(plan->settings.ports.size()));
    for (const QString& prefix : prefixes) {
        for (int host = kFirstHost; host <= kLastHost; ++host) {
            const QString address = prefix + QLatin1Char('.') + QString::number(host);
            for (const int port : plan->settings.ports) plan->probes.push_back({address, port});
        }
    }
    return scanFrom(std::move(plan), 0);
}

QCoro::Task<void> NetworkPrinterScanner::scanFrom(std::shared_ptr<const ScanPlan> plan, size_t start) {
    if (m_cancelled || start >= plan->probes.size()) {
        m_scanning = false;
        if (!m_cancelled) Q_EMIT finished();
        return nothingToWaitFor();
    }
    const size_t next = std::min(start + static_cast<size_t>(plan->settings.batchSize), plan->probes.size());
    return finishFor(this, probeBatch(plan, start, next),
                     [this, plan, next](const std::vector<PrinterCandidate>& found) -> QCoro::Task<void> {
                         const QPointer<NetworkPrinterScanner> self(this);
                         for (const PrinterCandidate& device : found) {
                             // A listener may cancel, or delete the scanner, from inside the emission.
                             if (!self || m_cancelled) break;
                             Q_EMIT candidate(device);
                         }
                         if (!self) return nothingToWaitFor();
                         return scanFrom(plan, next);
                     });
}

QStringList NetworkPrinterScanner::localSubnetPrefixes() {
    return configuredPrefixes(InstallationSettings::defaultIniPath(), QProcessEnvironment::systemEnvironment(),
                               systemInterfaceAddresses);
}

QStringList NetworkPrinterScanner::configuredPrefixes(const QString& iniPath, const QProcessEnvironment& env,
                                                      const std::function<QList<InterfaceAddress>()>& interfaces) {
    if (env.contains(kSubnetsVariable)) return prefixesFromSetting(env.value(kSubnetsVariable));
    const QSettings ini(iniPath, QSettings::IniFormat);
    if (ini.contains(kSubnetsKey)) {
        // The ini reader splits an unquoted comma-separated value into a list.
        return prefixesFromSetting(ini.value(kSubnetsKey).toStringList().join(QLatin1Char(',')));
    }
    return subnetPrefixes(interfaces());
}

QStringList NetworkPrinterScanner::subnetPrefixes(const QList<InterfaceAddress>& addresses) {
    // A shop's printers sit on its own private network: a public address
    // (a server's, a provider's) is someone else's network, and an interface
    // that is down reaches nothing.
    static const QList<QPair<QHostAddress, int>> kPrivate = {
        QHostAddress::parseSubnet(QStringLiteral("10.0.0.0/8")),
        QHostAddress::parseSubnet(QStringLiteral("172.16.0.0/12")),
        QHostAddress::parseSubnet(QStringLiteral("192.168.0.0/16")),
    };
    QStringList prefixes;
    for (const InterfaceAddress& entry : addresses) {
        const QHostAddress& address = entry.address;
        if (address.protocol() != QAbstractSocket::IPv4Protocol) continue;
        if (entry.flags.testFlag(QNetworkInterface::IsLoopBack) || address.isLoopback() || address.isLinkLocal()) {
            continue;
        }
        if (!entry.flags.testFlag(QNetworkInterface::IsUp) || !entry.flags.testFlag(QNetworkInterface::IsRunning)) {
            continue;
        }
        if (std::none_of(kPrivate.begin(), kPrivate.end(),
                         [&address](const auto& subnet) { return address.isInSubnet(subnet); })) {
            continue;
        }
        const QStringList parts = address.toString().split(QLatin1Char('.'));
        if (parts.size() != 4) continue;
        const QString prefix = parts.mid(0, 3).join(QLatin1Char('.'));
        if (!prefixes.contains(prefix)) prefixes.append(prefix);
        if (prefixes.size() == kMaxPrefixes) break;
    }
    return prefixes;
}

QStringList NetworkPrinterScanner::prefixesFromSetting(const QString& text) {
    QStringList prefixes;
    const QStringList entries = text.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString& entry : entries) {
        const QString trimmed = entry.trimmed();
        if (trimmed.isEmpty()) continue;
        const QStringList parts = trimmed.split(QLatin1Char('.'));
        QStringList numbers;
        for (const QString& part : parts) {
            bool ok = false;
            const int value = part.toInt(&ok);
            // Digits only: toInt would also take a sign or surrounding blanks.
            const bool digits = !part.isEmpty() && std::all_of(part.begin(), part.end(), [](QChar c) {
                return c >= QLatin1Char('0') && c <= QLatin1Char('9');
            });
            if (!ok || !digits || value > 255) break;
            numbers.append(QString::number(value));
        }
        if (parts.size() != 3 || numbers.size() != 3) {
            qWarning().noquote() << kSubnetsVariable << ": not a /24 prefix, left out:" << trimmed;
            continue;
        }
        const QString prefix = numbers.join(QLatin1Char('.'));
        if (!prefixes.contains(prefix)) prefixes.append(prefix);
    }
    return prefixes;
}

QCoro::Task<std::optional<QString>> NetworkPrinterScanner::reverseLookup(QString address,
                                                                        std::chrono::milliseconds timeout) {
    const QHostAddress parsed(address);
    // Only an address is looked up: a name here would start a forward lookup.
    if (parsed.isNull()) co_return std::nullopt;
    // The answer's receiver lives in this frame, so an answer that comes after
    // the time-out reaches nobody.
    Notifier receiver;
    std::optional<QHostInfo> answer;
    const int id = QHostInfo::lookupHost(parsed.toString(), &receiver, [&](const QHostInfo& info) {
        answer = info;
        receiver.notify();
    });
    co_await waitUntil(&receiver, &Notifier::notified, [&answer] { return answer.has_value(); },
                       QDeadlineTimer(timeout));
    if (!answer) {
        QHostInfo::abortHostLookup(id);
        co_return std::nullopt;
    }
    if (answer->error() != QHostInfo::NoError) co_return std::nullopt;
    co_return answer->hostName();
}

}  // namespace vireo
