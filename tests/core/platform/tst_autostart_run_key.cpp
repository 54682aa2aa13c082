#include <QSettings>
#include <QTest>

#include <windows.h>

#include "core/platform/autostart.h"

using namespace vireo;

namespace {

const QString kRun = QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run");
const QString kApproved =
    QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run");
const wchar_t* const kApprovedPath = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run";
const std::filesystem::path kProgram = L"C:\\Users\\caja\\AppData\\Local\\Programs\\Vireo\\vireo-agent.exe";

QVariant runValue() { return QSettings(kRun, QSettings::NativeFormat).value(QStringLiteral("Vireo")); }

}  // namespace

// Start at login on Windows: the user's Run value in the registry (Wine's
// registry under test), as the installer also writes it.
class TestAutostartRunKey final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() {
        QSettings(kRun, QSettings::NativeFormat).remove(QStringLiteral("Vireo"));
        QSettings(kApproved, QSettings::NativeFormat).remove(QStringLiteral("Vireo"));
    }

    void onWritesTheRunValueOffRemovesIt() {
        QVERIFY(!startsAtLogin(kProgram, {}));
        QCOMPARE(setStartsAtLogin(kProgram, true, {}), std::string());
        QCOMPARE(runValue().toString(),
                 QStringLiteral("\"C:\\Users\\caja\\AppData\\Local\\Programs\\Vireo\\vireo-agent.exe\" --background"));
        QVERIFY(startsAtLogin(kProgram, {}));
        // The same program however its path is spelt; another program is not this one.
        QVERIFY(startsAtLogin(L"c:\\users\\CAJA\\AppData\\Local\\Programs\\Vireo\\VIREO-AGENT.EXE", {}));
        QVERIFY(!startsAtLogin(L"C:\\Otro\\vireo-agent.exe", {}));

        QCOMPARE(setStartsAtLogin(kProgram, false, {}), std::string());
        QVERIFY(!runValue().isValid());
        QVERIFY(!startsAtLogin(kProgram, {}));
        // Off when already off is no error.
        QCOMPARE(setStartsAtLogin(kProgram, false, {}), std::string());
    }

    // The Task Manager's Startup tab switches an entry off in its own record;
    // turning the setting on again clears that record.
    void switchedOffInTheTaskManager() {
        QCOMPARE(setStartsAtLogin(kProgram, true, {}), std::string());
        // As the Task Manager writes it: 12 bytes, the first one odd.
        const BYTE record[12] = {3};
        HKEY key = nullptr;
        QCOMPARE(::RegCreateKeyExW(HKEY_CURRENT_USER, kApprovedPath, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                                   nullptr),
                 LSTATUS(ERROR_SUCCESS));
        QCOMPARE(::RegSetValueExW(key, L"Vireo", 0, REG_BINARY, record, sizeof record), LSTATUS(ERROR_SUCCESS));
        ::RegCloseKey(key);
        QVERIFY(!startsAtLogin(kProgram, {}));

        QCOMPARE(setStartsAtLogin(kProgram, true, {}), std::string());
        QVERIFY(startsAtLogin(kProgram, {}));
        QVERIFY(!QSettings(kApproved, QSettings::NativeFormat).contains(QStringLiteral("Vireo")));
    }

    // A value written by hand (or an older installer) without quotes.
    void unquotedCommand() {
        QSettings(kRun, QSettings::NativeFormat)
            .setValue(QStringLiteral("Vireo"), QStringLiteral("C:\\Vireo\\vireo-agent.exe --background"));
        QVERIFY(startsAtLogin(L"C:\\Vireo\\vireo-agent.exe", {}));
    }
};

QTEST_GUILESS_MAIN(TestAutostartRunKey)
#include "tst_autostart_run_key.moc"
