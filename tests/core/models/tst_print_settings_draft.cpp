/*
 * Checks that a print settings draft made from stored settings can change one register's printer
 * at a time, and that its JSON body spells out the settings even when one is cleared. Both tests
 * edit a fresh copy of the same starting draft.
 */
#include <QTest>

#include "core/models/drafts.h"

using namespace vireo;

namespace {

// Two registers have an override, so an edit to one can be checked against the other. Fields not
// set here keep the defaults of PrintSettings, which the body test spells out.
PrintSettingsDraft start() {
    PrintSettings settings;
    settings.defaultPrinterId = 4;
    settings.registerOverrides = {{1, 4}, {2, 5}};
    return PrintSettingsDraft::fromSettings(settings);
}

}  // namespace

Q_DECLARE_METATYPE(std::optional<qint64>)

class TestPrintSettingsDraft final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A register's printer: set, replaced, or removed (none) without
    // touching the other registers.
    void registerOverrides_data() {
        QTest::addColumn<qint64>("registerId");
        QTest::addColumn<std::optional<qint64>>("printer");
        QTest::addColumn<QList<qint64>>("overriddenRegisters");
        QTest::newRow("none removes the entry") << qint64(1) << std::optional<qint64>() << QList<qint64>{2};
        QTest::newRow("a new register is added") << qint64(7) << std::optional<qint64>(5) << QList<qint64>{1, 2, 7};
        QTest::newRow("an existing one is replaced") << qint64(2) << std::optional<qint64>(9) << QList<qint64>{1, 2};
    }
    void registerOverrides() {
        QFETCH(qint64, registerId);
        QFETCH(std::optional<qint64>, printer);
        QFETCH(QList<qint64>, overriddenRegisters);
        PrintSettingsDraft draft = start();
        draft.setRegisterOverride(registerId, printer);
        // List comparison includes order, so the register ids must come out ascending, as in 1, 2,
        // 7.
        QCOMPARE(draft.registerOverrides.keys(), overriddenRegisters);
        if (printer) QCOMPARE(draft.registerOverrides.value(registerId), *printer);
        for (const qint64 other : start().registerOverrides.keys()) {
            if (other != registerId) QCOMPARE(draft.registerOverrides.value(other), start().registerOverrides.value(other));
        }
    }

    void theBodyHoldsEveryKey() {
        PrintSettingsDraft draft = start();
        // A cleared default printer must appear as null in the body, not be left out.
        draft.defaultPrinterId.reset();
        draft.partialReceipt = PartialReceiptPolicy::never;
        draft.locale = QStringLiteral("ca");
        // Removing register 2 leaves {"1": 4}; ids become text because JSON object keys are
        // strings.
        draft.setRegisterOverride(2, std::nullopt);
        const Json expected = Json::parse(R"({"default_printer_id": null, "default_channel": "papel",
            "drawer_on_cash": true, "drawer_on_card": false, "partial_receipt": "never", "locale": "ca",
            "register_overrides": {"1": 4}})");
        QVERIFY2(draft.toJson() == expected, draft.toJson().dump().c_str());
    }
};

QTEST_MAIN(TestPrintSettingsDraft)
#include "tst_print_settings_draft.moc"
