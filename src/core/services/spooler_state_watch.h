#pragma once

#include <QObject>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

#include "core/platform/spooler_printer_state.h"
#include "core/utils/thread_answers.h"

class QTimer;

namespace vireo {

class RawSpooler;

// Asks the spooler how one printer is, at once and then at a calm pace,
// on a thread of its own: the call can block for as long as a driver or
// a stuck spooler takes. Nothing runs while nothing is watched.
class SpoolerStateWatch final : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kInterval{20000};

    explicit SpoolerStateWatch(std::shared_ptr<RawSpooler> spooler, std::chrono::milliseconds interval = kInterval,
                               QObject* parent = nullptr);
    // A question in progress is left to end on its own; its answer goes nowhere.
    ~SpoolerStateWatch() override;

    // Watches `printerName` instead of any earlier one.
    void start(QString printerName);
    void stop();
    bool isWatching() const;

Q_SIGNALS:
    // The spooler's answer for the printer watched (none: it could not say).
    void answered(const QString& printerName, std::optional<SpoolerPrinterState> state);

private:
    void ask();

    std::shared_ptr<RawSpooler> m_spooler;
    QTimer* m_timer;
    QString m_printer;
    bool m_asking = false;
    ThreadAnswers m_answers;
};

}  // namespace vireo
