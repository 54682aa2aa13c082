#include <QTest>

#include <functional>

#include "core/models/drafts.h"

using namespace vireo;

namespace {

using Edit = std::function<PrintSettingsDraft(const PrintSettingsDraft&)>;

PrintSettingsDraft start() {
    PrintSettings settings;
    settings.defaultPrinterId = 4;
    settings.registerOverrides = {{1, 4}, {2, 5}};
    return PrintSettingsDraft::fromSettings(settings);
}

}  // namespace

Q_DECLARE_METATYPE(Edit)
Q_DECLARE_METATYPE(std::optional<qint64>)

class TestPrintSettingsDraft final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // An edit gives a changed copy and leaves the draft it came from alone;
    // only the fields named change.
    void editsAreCopies_data() {
        QTest::addColumn<Edit>("edit");
        QTest::addColumn<std::optional<qint64>>("defaultPrinter");
        QTest::addColumn<QList<qint64>>("overriddenRegisters");
        QTest::addColumn<QString>("channel");
        const QList<qint64> both{1, 2};
        QTest::newRow("no default printer function keeps it")
            << Edit([](const PrintSettingsDraft& d) { return d.copyWith({.defaultChannel = QStringLiteral("ninguno")}); })
            << std::optional<qint64>(4) << both << QStringLiteral("ninguno");
        QTest::newRow("a function giving none clears it")
            << Edit([](const PrintSettingsDraft& d) {
                   return d.copyWith({.defaultPrinterId = []() -> std::optional<qint64> { return std::nullopt; }});
               })
            << std::optional<qint64>() << both << QStringLiteral("papel");
        QTest::newRow("a function giving a printer sets it")
            << Edit([](const PrintSettingsDraft& d) {
                   return d.copyWith({.defaultPrinterId = [] { return std::optional<qint64>(5); }});
               })
            << std::optional<qint64>(5) << both << QStringLiteral("papel");
        QTest::newRow("an override for none removes the entry")
            << Edit([](const PrintSettingsDraft& d) { return d.withRegisterOverride(1, std::nullopt); })
            << std::optional<qint64>(4) << QList<qint64>{2} << QStringLiteral("papel");
        QTest::newRow("an override for a new register adds it")
            << Edit([](const PrintSettingsDraft& d) { return d.withRegisterOverride(7, 5); })
            << std::optional<qint64>(4) << QList<qint64>{1, 2, 7} << QStringLiteral("papel");
        QTest::newRow("overrides replaced whole")
            << Edit([](const PrintSettingsDraft& d) { return d.copyWith({.registerOverrides = QMap<qint64, qint64>{}}); })
            << std::optional<qint64>(4) << QList<qint64>{} << QStringLiteral("papel");
    }
    void editsAreCopies() {
        QFETCH(Edit, edit);
        QFETCH(std::optional<qint64>, defaultPrinter);
        QFETCH(QList<qint64>, overriddenRegisters);
        QFETCH(QString, channel);
        const PrintSettingsDraft original = start();
        const PrintSettingsDraft edited = edit(original);
        QCOMPARE(edited.defaultPrinterId, defaultPrinter);
        QCOMPARE(edited.registerOverrides.keys(), overriddenRegisters);
        QCOMPARE(edited.defaultChannel, channel);
        QCOMPARE(edited.partialReceipt, original.partialReceipt);
        QVERIFY(original == start());
    }

    void theBodyHoldsEveryKey() {
        PrintSettingsDraft draft = start().copyWith({.defaultPrinterId = [] { return std::optional<qint64>(); },
                                                     .partialReceipt = PartialReceiptPolicy::never,
                                                     .locale = QStringLiteral("ca")});
        draft = draft.withRegisterOverride(2, std::nullopt);
        const Json expected = Json::parse(R"({"default_printer_id": null, "default_channel": "papel",
            "drawer_on_cash": true, "drawer_on_card": false, "partial_receipt": "never", "locale": "ca",
            "register_overrides": {"1": 4}})");
        QVERIFY2(draft.toJson() == expected, draft.toJson().dump().c_str());
    }
};

QTEST_MAIN(TestPrintSettingsDraft)
#include "tst_print_settings_draft.moc"
