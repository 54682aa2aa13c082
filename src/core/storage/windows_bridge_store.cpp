/*
 * Keeps one record, a printer name with its port, as JSON text under a single key of a secure
 * store. The store is only referenced, so it must outlive this object, and each operation is a
 * coroutine that waits on it.
 */
#include "core/storage/windows_bridge_store.h"

#include "core/platform/secure_store.h"
#include "core/utils/json.h"

namespace vireo {

WindowsBridgeStore::WindowsBridgeStore(SecureStore& store) : m_store(store) {}

QCoro::Task<void> WindowsBridgeStore::save(QString printerName) {
    Json value = Json::object();
    value["printer_name"] = printerName.toStdString();
    value["port"] = kPort;
    co_await m_store.write(kKey, QString::fromUtf8(json::dump(value)));
}

QCoro::Task<std::optional<WindowsBridgeStore::Share>> WindowsBridgeStore::read() {
    const std::optional<QString> text = co_await m_store.read(kKey);
    if (!text) co_return std::nullopt;
    const Json value = json::parse(text->toUtf8());
    // Checked before the keys are read, so that the error names the whole record and not
    // "printer_name".
    json::expectObject(value, "windows bridge share");
    const std::optional<QString> name = json::optionalString(value, "printer_name");
    const std::optional<qint64> port = json::optionalInt(value, "port");
    if (!name || !port) co_return std::nullopt;
    co_return Share{*port, *name};
}

QCoro::Task<void> WindowsBridgeStore::clear() { co_await m_store.remove(kKey); }

}  // namespace vireo
