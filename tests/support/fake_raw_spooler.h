#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/platform/raw_spooler.h"

namespace vireo::test {

// A spooler that keeps what it is asked to print. Printers listed in
// `refused` are unknown to it: sending to them is recorded as an attempt and
// answered false, as a real spooler answers a name it does not know. What
// each driver says of raw documents is in `raw` (accepts when not there).
// The bridge asks it from a thread of its own: what it records is read
// through `documents()`; `installed`, `raw` and `refused` are set before it
// is used. While
// `hold()` is on, a document waits in `sendRawBytes`, a state question in
// `printerState` and a listing in `listInstalledPrinters` (a spooler that
// hangs) until `release()`.
class FakeRawSpooler final : public RawSpooler {
public:
    struct Document {
        QString printer;
        QByteArray bytes;
        bool accepted = false;
    };

    QStringList installed;
    QHash<QString, RawSupport> raw;
    QStringList refused;

    // What printerState() answers for `printer` (none: cannot be asked);
    // changed while the bridge runs.
    void setState(const QString& printer, std::optional<SpoolerPrinterState> state) {
        const std::lock_guard lock(m_mutex);
        m_states.insert(printer, state);
    }
    // How often the printers' state was asked, and from which threads.
    int stateQuestions() const {
        const std::lock_guard lock(m_mutex);
        return m_stateQuestions;
    }
    bool stateAskedOn(std::thread::id thread) const {
        const std::lock_guard lock(m_mutex);
        return m_stateThreads.contains(thread);
    }

    // Held by hold() too, as a spooler that hangs holds every call.
    std::optional<SpoolerPrinterState> printerState(const std::string& printerName) override {
        std::unique_lock lock(m_mutex);
        ++m_stateQuestions;
        m_stateThreads.insert(std::this_thread::get_id());
        m_released.wait_for(lock, std::chrono::seconds(10), [this] { return !m_held; });
        return m_states.value(QString::fromStdString(printerName), SpoolerPrinterState{});
    }

    QList<Document> documents() const {
        const std::lock_guard lock(m_mutex);
        return m_documents;
    }
    // Documents the spooler is holding in sendRawBytes right now.
    int waiting() const {
        const std::lock_guard lock(m_mutex);
        return m_waiting;
    }
    void hold() {
        const std::lock_guard lock(m_mutex);
        m_held = true;
    }
    void release() {
        {
            const std::lock_guard lock(m_mutex);
            m_held = false;
        }
        m_released.notify_all();
    }

    // Held by hold() too. What is installed is read once the hold ends, so a
    // test may change it meanwhile.
    std::vector<InstalledPrinter> listInstalledPrinters() override {
        std::unique_lock lock(m_mutex);
        ++m_listings;
        m_released.wait_for(lock, std::chrono::seconds(10), [this] { return !m_held; });
        std::vector<InstalledPrinter> printers;
        for (const QString& name : installed) printers.push_back({name.toStdString(), raw.value(name, RawSupport::accepts)});
        return printers;
    }
    int listings() const {
        const std::lock_guard lock(m_mutex);
        return m_listings;
    }

    bool sendRawBytes(const std::string& printerName, std::string_view bytes) override {
        const QString printer = QString::fromStdString(printerName);
        const bool accepted = !refused.contains(printer);
        std::unique_lock lock(m_mutex);
        ++m_waiting;
        // Bounded, so that a writer that waits for the answer on the thread
        // that would release it fails a test instead of hanging it.
        m_released.wait_for(lock, std::chrono::seconds(10), [this] { return !m_held; });
        --m_waiting;
        m_documents.append({printer, QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())), accepted});
        return accepted;
    }

    QList<QByteArray> acceptedBytes() const {
        QList<QByteArray> result;
        for (const Document& document : documents()) {
            if (document.accepted) result.append(document.bytes);
        }
        return result;
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_released;
    QList<Document> m_documents;
    int m_listings = 0;
    QHash<QString, std::optional<SpoolerPrinterState>> m_states;
    int m_stateQuestions = 0;
    std::set<std::thread::id> m_stateThreads;
    bool m_held = false;
    int m_waiting = 0;
};

}  // namespace vireo::test
