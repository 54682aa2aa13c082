#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QPushButton>
#include <QRawFont>
#include <QTest>

#include "theme/font_faces.h"
#include "theme/theme.h"

using namespace vireo;

Q_DECLARE_METATYPE(QList<EmbeddedFace>)

namespace {

// The embedded file a face is drawn from, as a raw font: the WOFF 2 copy
// on Linux, the TrueType one it wraps on Windows.
QRawFont embedded(const QString& face, int pixelSize) {
    for (const char* suffix : {".ttf", ".woff2"}) {
        QFile resource(QStringLiteral(":/fonts/") + face + QLatin1String(suffix));
        if (resource.open(QIODevice::ReadOnly)) return QRawFont(resource.readAll(), pixelSize);
    }
    return {};
}

// Which embedded file a drawn face is, or its family when none.
QString embeddedFaceOf(const QRawFont& drawn) {
    const QDir fonts(QStringLiteral(":/fonts"));
    for (const QString& file : fonts.entryList(QDir::Files)) {
        QFile resource(fonts.filePath(file));
        if (!resource.open(QIODevice::ReadOnly)) continue;
        if (QRawFont(resource.readAll(), drawn.pixelSize()).fontTable("head") ==
            drawn.fontTable("head"))
            return file;
    }
    return drawn.familyName() + QStringLiteral(" (not embedded)");
}

// Says which face a font resolves to when it is not the embedded `face` at
// `weight`; empty when it is. Both the font database's answer (QFontInfo)
// and the face the platform's font system actually draws with are checked:
// on Windows the database may name the family asked for while the system
// takes the glyphs from a neighbouring face of the family (the bold one for
// a semibold) or from a serif default. The drawn face is told by its 'head'
// table, whose checksum and dates differ from file to file (the 'name'
// table of a raw font loaded from data is renamed on Windows).
QString mismatch(const QFont& font, const QString& family, int weight, const QString& face) {
    const QRawFont expected = embedded(face, font.pixelSize());
    if (!expected.isValid()) return QStringLiteral("%1 is not embedded").arg(face);
    const QFontInfo info(font);
    const QRawFont drawn = QRawFont::fromFont(font, QFontDatabase::Latin);
    const bool sameFamily =
        info.family() == family || info.family().startsWith(family + QLatin1Char(' '));
    if (sameFamily && info.weight() == weight &&
        drawn.fontTable("head") == expected.fontTable("head"))
        return {};
    return QStringLiteral("%1 %2, drawn from %3")
        .arg(info.family())
        .arg(info.weight())
        .arg(embeddedFaceOf(drawn));
}

}  // namespace

class TestTypography final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        // As the agent starts: the embedded faces, the default font, the sheet.
        applyTheme(*qobject_cast<QApplication*>(QCoreApplication::instance()));
    }

    // Every role at every weight the screens use resolves to its own face.
    void rolesResolveToTheirFaces_data() {
        QTest::addColumn<QFont>("font");
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("weight");
        QTest::addColumn<QString>("face");
        const QString manrope = QStringLiteral("Manrope");
        const QString sans = QStringLiteral("IBM Plex Sans");
        const QString mono = QStringLiteral("IBM Plex Mono");
        QTest::newRow("heading 800")
            << typography::heading(25).font << manrope << 800 << "Manrope-ExtraBold";
        QTest::newRow("heading 700") << typography::heading(14.5, colors::text, 700).font << manrope
                                     << 700 << "Manrope-Bold";
        QTest::newRow("body 400") << typography::body(14).font << sans << 400
                                  << "ibm-plex-sans-latin-400-normal";
        QTest::newRow("body 500") << typography::body(14, 500).font << sans << 500
                                  << "ibm-plex-sans-latin-500-normal";
        QTest::newRow("body 600") << typography::body(13.5, 600).font << sans << 600
                                  << "ibm-plex-sans-latin-600-normal";
        QTest::newRow("body 700") << typography::body(14, 700).font << sans << 700
                                  << "ibm-plex-sans-latin-700-normal";
        QTest::newRow("label 600")
            << typography::label().font << sans << 600 << "ibm-plex-sans-latin-600-normal";
        QTest::newRow("label 700")
            << typography::label(11.5, 700).font << sans << 700 << "ibm-plex-sans-latin-700-normal";
        QTest::newRow("mono 400") << typography::mono(12.5).font << mono << 400
                                  << "ibm-plex-mono-latin-400-normal";
        QTest::newRow("mono 600") << typography::mono(17, colors::text, 600).font << mono << 600
                                  << "ibm-plex-mono-latin-600-normal";
    }
    void rolesResolveToTheirFaces() {
        QFETCH(QFont, font);
        QFETCH(QString, family);
        QFETCH(int, weight);
        QFETCH(QString, face);
        QCOMPARE(mismatch(font, family, weight, face), QString());
    }

    // The name a face is asked for by, from the faces as each font system
    // registers them: GDI files a semibold under a family of its own,
    // fontconfig under both names.
    void faceFamilies_data() {
        QTest::addColumn<QList<EmbeddedFace>>("faces");
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("weight");
        QTest::addColumn<QString>("asked");
        const QString sans = QStringLiteral("IBM Plex Sans");
        const QList<EmbeddedFace> gdi{{{sans}, 400},
                                      {{QStringLiteral("IBM Plex Sans SemiBold")}, 600},
                                      {{sans}, 700},
                                      {{QStringLiteral("IBM Plex Mono")}, 400},
                                      {{QStringLiteral("IBM Plex Mono SemiBold")}, 600},
                                      {{QStringLiteral("Manrope Medium")}, 500}};
        QTest::newRow("semibold by its own name") << gdi << sans << 600 << "IBM Plex Sans SemiBold";
        QTest::newRow("regular by the family") << gdi << sans << 400 << sans;
        QTest::newRow("bold by the family") << gdi << sans << 700 << sans;
        QTest::newRow("another family's face of that weight") << gdi << sans << 500 << sans;
        QTest::newRow("mono semibold") << gdi << "IBM Plex Mono" << 600 << "IBM Plex Mono SemiBold";
        QTest::newRow("nothing embedded") << QList<EmbeddedFace>{} << sans << 600 << sans;
        const QList<EmbeddedFace> fontconfig{
            {{sans}, 400}, {{sans, QStringLiteral("IBM Plex Sans SemiBold")}, 600}, {{sans}, 700}};
        QTest::newRow("the name no other weight shares")
            << fontconfig << sans << 600 << "IBM Plex Sans SemiBold";
        QTest::newRow("one face only") << QList<EmbeddedFace>{{{sans}, 400}} << sans << 400 << sans;
    }
    void faceFamilies() {
        QFETCH(QList<EmbeddedFace>, faces);
        QFETCH(QString, family);
        QFETCH(int, weight);
        QFETCH(QString, asked);
        QCOMPARE(faceFamily(faces, family, weight), asked);
    }

    // What takes the application's font rather than a role: a plain label, and
    // a link button the sheet makes semibold.
    void applicationFontAndSheetWeights() {
        QLabel label(QStringLiteral("Buscar impresoras"));
        QPushButton link(QStringLiteral("Probar"));
        link.setProperty("kit", QStringLiteral("link"));
        label.ensurePolished();
        link.ensurePolished();
        QCOMPARE(mismatch(label.font(), QStringLiteral("IBM Plex Sans"), 400,
                          QStringLiteral("ibm-plex-sans-latin-400-normal")),
                 QString());
        QCOMPARE(mismatch(link.font(), QStringLiteral("IBM Plex Sans"), 600,
                          QStringLiteral("ibm-plex-sans-latin-600-normal")),
                 QString());
    }
};

QTEST_MAIN(TestTypography)
#include "tst_typography.moc"
