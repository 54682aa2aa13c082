#include "core/services/spooler_state_watch.h"

#include <QTimer>

#include <utility>

#include "core/platform/raw_spooler.h"

namespace vireo {

SpoolerStateWatch::SpoolerStateWatch(std::shared_ptr<RawSpooler> spooler, std::chrono::milliseconds interval,
                                     QObject* parent)
    : QObject(parent), m_spooler(std::move(spooler)), m_timer(new QTimer(this)), m_answers(this) {
    m_timer->setInterval(interval);
    m_timer->setTimerType(Qt::CoarseTimer);
    connect(m_timer, &QTimer::timeout, this, &SpoolerStateWatch::ask);
}

SpoolerStateWatch::~SpoolerStateWatch() = default;

void SpoolerStateWatch::start(QString printerName) {
    m_printer = std::move(printerName);
    m_timer->start();
    ask();
}

void SpoolerStateWatch::stop() {
    m_timer->stop();
    m_printer.clear();
}

bool SpoolerStateWatch::isWatching() const { return m_timer->isActive(); }

void SpoolerStateWatch::ask() {
    // A spooler still busy with the last question is not asked again:
    // questions never pile up behind one that hangs.
    if (m_printer.isEmpty() || m_asking) return;
    m_asking = true;
    m_answers.ask(
        [spooler = m_spooler, printer = m_printer]() -> std::optional<SpoolerPrinterState> {
            try {
                return spooler->printerState(printer.toStdString());
            } catch (...) {
                return std::nullopt;  // a spooler layer that throws could not say
            }
        },
        [this, printer = m_printer](std::optional<SpoolerPrinterState> state) {
            m_asking = false;
            // An answer about a printer no longer watched is dropped.
            if (printer == m_printer) Q_EMIT answered(printer, state);
        });
}

}  // namespace vireo
