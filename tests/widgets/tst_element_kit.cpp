#include <QApplication>
#include <QFontDatabase>
#include <QSignalSpy>
#include <QTest>

#include "theme/theme.h"
#include "widgets/vireo_button.h"
#include "widgets/vireo_chip.h"
#include "widgets/vireo_switch.h"

using namespace vireo;

class TestElementKit final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY(loadFonts() >= 1); }

    void fontsAreEmbedded() {
        // Manrope and the icon font come from Debian packages the build
        // requires; IBM Plex from the npm registry (a fallback is allowed).
        QVERIFY(QFontDatabase::families().contains(QStringLiteral("Manrope")));
        QVERIFY(QFontDatabase::families().contains(QStringLiteral("Material Icons")));
        QCOMPARE(typography::heading(20).font.weight(), QFont::ExtraBold);
        QCOMPARE(typography::label().color, colors::textSecondary);
        QCOMPARE(typography::mono(12).font.styleHint(), QFont::Monospace);
    }

    void buttonWithoutActionIsFadedAndInert() {
        VireoButton button(QStringLiteral("Vincular equipo"));
        button.setExpand(true);
        button.show();
        int runs = 0;
        QVERIFY(!button.isEnabled());
        QVERIFY(button.styleSheet().contains(QStringLiteral("QPushButton:disabled { background: rgba(0,135,204,0.45)")));
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(runs, 0);
        button.setAction([&] { ++runs; });
        QVERIFY(button.isEnabled());
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(runs, 1);
        QCOMPARE(button.sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    }

    void switchAsksAndAnimatesOnlyWhenTold() {
        VireoSwitch toggle(false);
        toggle.show();
        QSignalSpy asked(&toggle, &VireoSwitch::toggled);
        QTest::mouseClick(&toggle, Qt::LeftButton);
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.first().first().toBool(), true);
        QVERIFY(!toggle.value());  // it does not change by itself
        toggle.setValue(true);
        QVERIFY(toggle.value());
        QTRY_COMPARE(toggle.knobPosition(), 1.0);
    }

    void dotPulsesOnlyWhenAsked() {
        StatusDot dot(colors::connectedOnDark, true);
        QVERIFY(dot.pulsing());
        dot.set(colors::danger, false);
        QVERIFY(!dot.pulsing());
        QCOMPARE(dot.color(), colors::danger);
    }

    void chipShowsSelection() {
        VireoChip chip(QStringLiteral("80 mm"));
        QVERIFY(!chip.isSelected());
        chip.setSelected(true);
        QVERIFY(chip.styleSheet().contains(QStringLiteral("#EAF6FC")));
    }
};

QTEST_MAIN(TestElementKit)
#include "tst_element_kit.moc"
