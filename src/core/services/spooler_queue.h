#pragma once

#include <QByteArray>
#include <QObject>

#include <functional>
#include <memory>
#include <string>

namespace vireo {

class RawSpooler;

// Hands documents to the spooler one at a time, in the order they came, on a
// thread of its own: a spooler that is slow or hangs (a driver waiting on a
// printer that is off, a stuck queue) never holds up the window or the job
// loop. The thread starts with the first document.
class SpoolerQueue final {
public:
    // Told on the thread of the queue's owner, once the spooler answered.
    using Done = std::function<void(bool printed)>;

    // `maxQueuedBytes` bounds what waits behind a spooler that does not answer.
    SpoolerQueue(std::shared_ptr<RawSpooler> spooler, qsizetype maxQueuedBytes);
    // Documents not yet handed over are dropped; one being printed is left
    // to finish on its own (waiting for it could freeze the window), and its
    // answer then goes nowhere.
    ~SpoolerQueue();
    SpoolerQueue(const SpoolerQueue&) = delete;
    SpoolerQueue& operator=(const SpoolerQueue&) = delete;

    // False, with nothing queued, when what waits already holds the limit.
    bool submit(std::string printerName, QByteArray document, Done done);
    // Bytes waiting, the one being printed included.
    qsizetype queuedBytes() const;

private:
    struct Shared;
    std::shared_ptr<Shared> m_shared;
    std::unique_ptr<QObject> m_receiver;  // where answers are delivered
};

}  // namespace vireo
