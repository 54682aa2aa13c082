#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

namespace vireo::test {

// What the fake preview renderer (fake_preview_renderer.cpp) is told: its
// mode, in a file it reads at each start, and the file where it counts its
// starts. Its command line is `arguments()`.
struct FakeRendererScript {
    QTemporaryDir dir;

    QStringList arguments() const {
        return {dir.filePath(QStringLiteral("mode")), dir.filePath(QStringLiteral("starts"))};
    }
    void setMode(const QByteArray& mode) {
        QFile file(dir.filePath(QStringLiteral("mode")));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(mode);
    }
    int starts() const {
        QFile file(dir.filePath(QStringLiteral("starts")));
        return file.open(QIODevice::ReadOnly) ? static_cast<int>(file.readAll().count('\n')) : 0;
    }
};

}  // namespace vireo::test
