/*
 * Checks the labels and colours shown for job results, printer functions and job actions. Each row
 * is compared in Spanish first and then in Catalan, once a test::Catalan object exists. The data
 * functions supply the rows, and the enum crosses the table as an int that the test casts back.
 */
#include <QTest>

#include "support/catalan.h"
#include "theme/status_meta.h"

using namespace vireo;

class TestStatusMeta final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void jobResults_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("es");
        QTest::addColumn<QString>("ca");
        QTest::addColumn<QColor>("color");
        QTest::addColumn<QColor>("background");
        // QColor ignores the top byte of such a number, so these colours are opaque.
        QTest::newRow("sent") << int(JobResultStatus::sent) << "Enviado" << "Enviat" << QColor(0x16A34A) << QColor(0xEAF7EE);
        QTest::newRow("failed") << int(JobResultStatus::failed) << "Fallido" << "Fallit" << QColor(0xDC2626)
                                << QColor(0xFDECEC);
        QTest::newRow("uncertain") << int(JobResultStatus::uncertain) << "Incierto" << "Incert" << QColor(0xB4790E)
                                   << QColor(0xFDF3E3);
    }
    void jobResults() {
        QFETCH(int, status);
        QFETCH(QString, es);
        QFETCH(QString, ca);
        QFETCH(QColor, color);
        QFETCH(QColor, background);
        const auto result = static_cast<JobResultStatus>(status);
        // The extra parentheses keep the macro from splitting the braces at their commas.
        QCOMPARE(jobResultMeta(result), (StatusMeta{es, color, background}));
        // From here the same calls are expected to answer in Catalan, so the Spanish comparison
        // has to come before.
        test::Catalan catalan;
        QVERIFY(catalan.loaded());
        QCOMPARE(jobResultMeta(result).label, ca);
    }

    void labels_data() {
        QTest::addColumn<QString>("wire");
        QTest::addColumn<QString>("es");
        QTest::addColumn<QString>("ca");
        QTest::newRow("caja") << "caja" << "Caja" << "Caixa";
        QTest::newRow("cocina") << "cocina" << "Cocina" << "Cuina";
        QTest::newRow("barra") << "barra" << "Barra" << "Barra";
        // A word without a label comes back unchanged in both languages.
        QTest::newRow("unknown is kept") << "terraza" << "terraza" << "terraza";
    }
    void labels() {
        QFETCH(QString, wire);
        QFETCH(QString, es);
        QFETCH(QString, ca);
        QCOMPARE(printerFunctionLabel(wire), es);
        // The action labels do not depend on the row.
        QCOMPARE(jobActionLabel(JobAction::drawerOpen), QStringLiteral("Abrir cajón"));
        test::Catalan catalan;
        QCOMPARE(printerFunctionLabel(wire), ca);
        QCOMPARE(jobActionLabel(JobAction::drawerOpen), QStringLiteral("Obrir calaix"));
        QCOMPARE(jobActionLabel(JobAction::printRaw), QStringLiteral("Imprimir"));
    }
};

QTEST_GUILESS_MAIN(TestStatusMeta)
#include "tst_status_meta.moc"
