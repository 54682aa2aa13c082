#pragma once

#include <QCoroTask>
#include <QString>

#include <optional>

namespace vireo {

class SecureStore;

// The interface language chosen by the operator, "es" or "ca", under the key
// "vireo_ui_locale" of the secure store.
class LocaleStore final {
public:
    static inline const QString kKey = QStringLiteral("vireo_ui_locale");

    explicit LocaleStore(SecureStore& store);

    QCoro::Task<std::optional<QString>> read();
    QCoro::Task<void> save(QString code);

private:
    SecureStore& m_store;
};

}  // namespace vireo
