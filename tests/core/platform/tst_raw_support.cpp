/*
 * Checks how facts about a printer driver or a CUPS queue are turned into one answer on raw
 * documents: accepts, refuses, filters or unknown. Both tests feed rawSupportOf, which is
 * overloaded on the facts structure, with literal values, so no spooler is asked. The facts are
 * optional, and the tables keep a question that got no answer apart from one answered with zero or
 * with an empty list.
 */
#include <QTest>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "core/platform/raw_support.h"

using namespace vireo;

using Attributes = std::optional<std::uint32_t>;
using DataTypes = std::optional<std::vector<std::string>>;
using Text = std::optional<std::string>;
Q_DECLARE_METATYPE(vireo::RawSupport)
Q_DECLARE_METATYPE(Attributes)
Q_DECLARE_METATYPE(DataTypes)
Q_DECLARE_METATYPE(Text)

namespace {

// The data types Windows' own print processor lists.
const std::vector<std::string> kWinPrint{"RAW", "RAW [FF appended]", "RAW [FF auto]", "NT EMF 1.008", "TEXT"};

// The result holds a list even for no names: types({}) stands for a processor that answered with
// nothing, while DataTypes() stands for one that did not answer.
DataTypes types(std::initializer_list<const char*> names) {
    std::vector<std::string> list;
    for (const char* name : names) list.emplace_back(name);
    return list;
}

}  // namespace

// What the spooler's facts about a driver say of raw documents, on both
// systems: the decision runs everywhere, the questions only on their own.
class TestRawSupport final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void windowsDriver_data() {
        QTest::addColumn<Attributes>("attributes");
        QTest::addColumn<DataTypes>("dataTypes");
        QTest::addColumn<RawSupport>("expected");
        QTest::newRow("v3 driver, WinPrint") << Attributes(0) << DataTypes(kWinPrint) << RawSupport::accepts;
        QTest::newRow("Generic / Text Only: class driver bits, WinPrint")
            << Attributes(0x1 | 0x10) << DataTypes(kWinPrint) << RawSupport::accepts;
        // The XPS bit outweighs the list, which does contain RAW.
        QTest::newRow("v4 XPS driver, WinPrint still lists RAW")
            << Attributes(kPrinterDriverXps) << DataTypes(kWinPrint) << RawSupport::refuses;
        // The other bits around it mean the attribute has to be tested with a mask, not for
        // equality.
        QTest::newRow("XPS bit among others, no processor answer")
            << Attributes(0x1 | kPrinterDriverXps | 0x20) << DataTypes() << RawSupport::refuses;
        QTest::newRow("processor without RAW") << Attributes(0) << types({"NT EMF 1.008", "XPS2GDI"})
                                               << RawSupport::refuses;
        // The name must match as a whole: a prefix test for "RAW" would wrongly accept both
        // entries.
        QTest::newRow("only RAW with form feeds added")
            << Attributes(0) << types({"RAW [FF appended]", "RAW [FF auto]"}) << RawSupport::refuses;
        // The empty list alone is enough to refuse. With no list at all, as in the last row, the
        // answer is unknown.
        QTest::newRow("processor that lists nothing") << Attributes() << types({})
                                                      << RawSupport::refuses;
        // The comparison ignores case.
        QTest::newRow("lower-case raw") << Attributes() << types({"raw"}) << RawSupport::accepts;
        // Attributes without the XPS bit are enough to accept when the processor is silent.
        QTest::newRow("driver answered, processor not") << Attributes(0) << DataTypes() << RawSupport::accepts;
        QTest::newRow("nothing answered") << Attributes() << DataTypes() << RawSupport::unknown;
    }
    void windowsDriver() {
        QFETCH(Attributes, attributes);
        QFETCH(DataTypes, dataTypes);
        QFETCH(RawSupport, expected);
        QCOMPARE(rawSupportOf(WindowsDriverFacts{attributes, dataTypes}), expected);
    }

    void cupsQueue_data() {
        QTest::addColumn<Text>("makeAndModel");
        QTest::addColumn<Attributes>("printerType");
        QTest::addColumn<RawSupport>("expected");
        // This value and the next row's look alike but differ in a bit: 0x800004 has bits 23 and
        // 2, 0x80004 has bits 19 and 2.
        QTest::newRow("raw queue") << Text("Local Raw Printer") << Attributes(0x800004) << RawSupport::accepts;
        QTest::newRow("queue with a PPD") << Text("EPSON TM-T20 ESC/POS") << Attributes(0x80004)
                                          << RawSupport::filters;
        // No printer type was given, so the make and model text has to be enough for this answer.
        QTest::newRow("driverless IPP queue") << Text("Generic IPP Everywhere") << Attributes()
                                              << RawSupport::filters;
        QTest::newRow("a class") << Text("Local Printer Class") << Attributes(0x1 | 0x4) << RawSupport::unknown;
        QTest::newRow("no make and model") << Text() << Attributes(0x4) << RawSupport::unknown;
        // Text that is present but empty ends like text that is absent, in the row above.
        QTest::newRow("empty make and model") << Text("") << Attributes() << RawSupport::unknown;
    }
    void cupsQueue() {
        QFETCH(Text, makeAndModel);
        QFETCH(Attributes, printerType);
        QFETCH(RawSupport, expected);
        QCOMPARE(rawSupportOf(CupsQueueFacts{makeAndModel, printerType}), expected);
    }
};

QTEST_GUILESS_MAIN(TestRawSupport)
#include "tst_raw_support.moc"
