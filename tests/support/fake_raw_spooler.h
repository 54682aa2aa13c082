#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <string>
#include <string_view>
#include <vector>

#include "core/platform/raw_spooler.h"

namespace vireo::test {

// A spooler that keeps what it is asked to print. Printers listed in
// `refused` are unknown to it: sending to them is recorded as an attempt and
// answered false, as a real spooler answers a name it does not know.
class FakeRawSpooler final : public RawSpooler {
public:
    struct Document {
        QString printer;
        QByteArray bytes;
        bool accepted = false;
    };

    QStringList installed;
    QStringList refused;
    QList<Document> documents;

    std::vector<std::string> listInstalledPrinters() override {
        std::vector<std::string> names;
        for (const QString& name : installed) names.push_back(name.toStdString());
        return names;
    }

    bool sendRawBytes(const std::string& printerName, std::string_view bytes) override {
        const QString printer = QString::fromStdString(printerName);
        const bool accepted = !refused.contains(printer);
        documents.append({printer, QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())), accepted});
        return accepted;
    }

    QList<QByteArray> acceptedBytes() const {
        QList<QByteArray> result;
        for (const Document& document : documents) {
            if (document.accepted) result.append(document.bytes);
        }
        return result;
    }
};

}  // namespace vireo::test
