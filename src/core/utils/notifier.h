#pragma once

#include <QObject>

namespace vireo {

// A signal of its own for state that is not a QObject (a gate, the printer
// lines), so that a coroutine can wait for its change with waitUntil().
class Notifier final : public QObject {
    Q_OBJECT

public:
    explicit Notifier(QObject* parent = nullptr);
    ~Notifier() override;

    void notify() { Q_EMIT notified(); }

Q_SIGNALS:
    void notified();
};

}  // namespace vireo
