#pragma once

#include <QCoroTimer>
#include <QMap>

#include <chrono>

#include "core/platform/secure_store.h"

namespace vireo::test {

// Secure store double: a map, plus a switch that makes every call fail the
// way an unreachable keyring does.
class InMemorySecureStore final : public SecureStore {
public:
    QMap<QString, QString> values;
    bool unavailable = false;
    bool failWrites = false;  // reachable, but refuses to store (a locked keyring)
    QString failWriteText = QStringLiteral("la colección está bloqueada");
    bool hang = false;        // never answers (a keyring service that is starting)
    std::chrono::milliseconds delay{0};  // answers this late (a slow keyring)
    int unanswered = 0;                  // calls begun and not answered yet

    QCoro::Task<std::optional<QString>> read(QString key) override {
        co_await check();
        if (!values.contains(key)) co_return std::nullopt;
        co_return values.value(key);
    }
    QCoro::Task<void> write(QString key, QString value) override {
        co_await check();
        if (failWrites) throw SecureStoreError(failWriteText);
        values.insert(key, value);
        co_return;
    }
    QCoro::Task<void> remove(QString key) override {
        co_await check();
        values.remove(key);
        co_return;
    }

private:
    // Like the real store, answers on a later turn of the event loop.
    QCoro::Task<void> check() {
        ++unanswered;
        co_await QCoro::sleepFor(hang ? std::chrono::milliseconds(3600000) : delay);
        --unanswered;
        if (unavailable) throw SecureStoreError(QStringLiteral("servicio de secretos no disponible"));
    }
};

}  // namespace vireo::test
