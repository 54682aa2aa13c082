#pragma once

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include "core/platform/secure_store.h"
#include "core/utils/file_io.h"

namespace vireo::test {

// Secure store double that survives the process: a JSON object in a file.
// The crash tests kill the agent and start it again over the same file.
class FileSecureStore final : public SecureStore {
public:
    explicit FileSecureStore(QString path) : m_path(std::move(path)) {}

    QCoro::Task<std::optional<QString>> read(QString key) override {
        const QJsonObject all = load();
        if (!all.contains(key)) co_return std::nullopt;
        co_return all.value(key).toString();
    }
    QCoro::Task<void> write(QString key, QString value) override {
        QJsonObject all = load();
        all.insert(key, value);
        writeFileAtomically(m_path, QJsonDocument(all).toJson());
        co_return;
    }
    QCoro::Task<void> remove(QString key) override {
        QJsonObject all = load();
        all.remove(key);
        writeFileAtomically(m_path, QJsonDocument(all).toJson());
        co_return;
    }

private:
    QJsonObject load() const {
        const auto text = readFileIfExists(m_path);
        return text ? QJsonDocument::fromJson(*text).object() : QJsonObject();
    }

    QString m_path;
};

}  // namespace vireo::test
