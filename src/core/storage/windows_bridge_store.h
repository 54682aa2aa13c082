#pragma once

#include <QCoroTask>
#include <QString>

#include <optional>

namespace vireo {

class SecureStore;

// The printer shared on the network, remembered so that the share comes back
// after a restart: key "vireo_windows_bridge_share" of the secure store, the
// JSON object {"printer_name": …, "port": …} in that key order.
class WindowsBridgeStore final {
public:
    static inline const QString kKey = QStringLiteral("vireo_windows_bridge_share");
    static constexpr int kPort = 9100;

    struct Share {
        qint64 port = kPort;
        QString printerName;

        bool operator==(const Share&) const = default;
    };

    explicit WindowsBridgeStore(SecureStore& store);

    // Replaces any earlier share; the port written is always 9100.
    QCoro::Task<void> save(QString printerName);
    // None when nothing is stored or a key is missing or null. Text that is
    // not JSON raises FormatError, a value that is not an object (or a key of
    // another type) SchemaError; a store that cannot be reached SecureStoreError.
    QCoro::Task<std::optional<Share>> read();
    QCoro::Task<void> clear();

private:
    SecureStore& m_store;
};

}  // namespace vireo
