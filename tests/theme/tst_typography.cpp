#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QPushButton>
#include <QRawFont>
#include <QTest>
#include <QtEndian>

#include "theme/font_faces.h"
#include "theme/theme.h"

using namespace vireo;

Q_DECLARE_METATYPE(QList<EmbeddedFace>)

namespace {

// The embedded file a face is drawn from, as a raw font hinted as `font`
// is: the WOFF 2 copy on Linux, the TrueType one it wraps on Windows.
QRawFont embedded(const QString& face, const QFont& font) {
    for (const char* suffix : {".ttf", ".woff2"}) {
        QFile resource(QStringLiteral(":/fonts/") + face + QLatin1String(suffix));
        if (resource.open(QIODevice::ReadOnly)) {
            return QRawFont(resource.readAll(), font.pixelSize(), font.hintingPreference());
        }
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

// The weight class (OS/2 usWeightClass) of a face.
int weightClass(const QRawFont& face) {
    const QByteArray os2 = face.fontTable("OS/2");
    return os2.size() < 6 ? 0 : qFromBigEndian<quint16>(os2.constData() + 4);
}

// How wide a text comes out of a face, glyph by glyph (no kerning, no
// letter spacing): a face the system thickens into a made-up bold draws
// wider than its file says.
qreal widthOf(const QRawFont& face, const QString& text) {
    qreal width = 0;
    for (const QPointF& advance : face.advancesForGlyphIndexes(face.glyphIndexesForString(text)))
        width += advance.x();
    return width;
}

// Says how a font resolves when it is not drawn from the embedded `face` as
// it is; empty when it is. Checked: the family the font database resolves
// (QFontInfo) is `family` or a name of its own within it, and the face the
// platform's font system actually draws with is that file (told by its
// 'head' table, whose checksum and dates differ from file to file; a raw
// font loaded from data is renamed on Windows), at the file's own weight and
// not thickened. QFontInfo's weight echoes the weight asked for on both
// platforms (under Wine it said 600 while the bold face was drawn), so the
// weight drawn is read from the face itself.
QString mismatch(const QFont& font, const QString& family, int weight, const QString& face) {
    const QRawFont expected = embedded(face, font);
    if (!expected.isValid()) return QStringLiteral("%1 is not embedded").arg(face);
    const QFontInfo info(font);
    const QRawFont drawn = QRawFont::fromFont(font, QFontDatabase::Latin);
    const QString sample = QStringLiteral("Probar impresora Caja 1");
    const qreal widthDrawn = widthOf(drawn, sample);
    const qreal widthFile = widthOf(expected, sample);
    const bool sameFamily =
        info.family() == family || info.family().startsWith(family + QLatin1Char(' '));
    if (sameFamily && drawn.fontTable("head") == expected.fontTable("head") &&
        weightClass(drawn) == weight && qAbs(widthDrawn - widthFile) <= 0.25 * sample.size()) {
        return {};
    }
    return QStringLiteral("%1 %2, drawn from %3 at weight %4, %5 px wide where the file is %6 px")
        .arg(info.family())
        .arg(info.weight())
        .arg(embeddedFaceOf(drawn))
        .arg(weightClass(drawn))
        .arg(widthDrawn)
        .arg(widthFile);
}

}  // namespace

class TestTypography final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        // As the agent starts: the embedded faces, the default font, the
        // sheet, then a window on the screen. Which engines Qt makes fonts
        // with depends on the screen's scale, seen once a window shows.
        applyTheme(*qobject_cast<QApplication*>(QCoreApplication::instance()));
        m_window.setText(QStringLiteral("Vireo"));
        typography::body(14).applyTo(&m_window);
        m_window.show();
        QTest::qWait(100);  // shown, if not exposed: there may be no display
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

    // What a face is asked for by, from the faces as each font system
    // registers them: GDI files a semibold under a family of its own;
    // fontconfig also under the family's name, unless the file has no
    // typographic name (the mono semibold).
    void faceRequests_data() {
        QTest::addColumn<QList<EmbeddedFace>>("faces");
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("weight");
        QTest::addColumn<QString>("askedFamily");
        QTest::addColumn<int>("askedWeight");
        const QString sans = QStringLiteral("IBM Plex Sans");
        const QString mono = QStringLiteral("IBM Plex Mono");
        const QList<EmbeddedFace> gdi{{{sans}, 400},
                                      {{QStringLiteral("IBM Plex Sans SemiBold")}, 600},
                                      {{sans}, 700},
                                      {{mono}, 400},
                                      {{QStringLiteral("IBM Plex Mono SemiBold")}, 600},
                                      {{QStringLiteral("Manrope Medium")}, 500}};
        QTest::newRow("gdi semibold") << gdi << sans << 600 << "IBM Plex Sans SemiBold" << 400;
        QTest::newRow("gdi regular") << gdi << sans << 400 << sans << 400;
        QTest::newRow("gdi bold") << gdi << sans << 700 << sans << 700;
        QTest::newRow("gdi mono semibold") << gdi << mono << 600 << "IBM Plex Mono SemiBold" << 400;
        QTest::newRow("another family's face of that weight") << gdi << sans << 500 << sans << 500;
        QTest::newRow("nothing embedded") << QList<EmbeddedFace>{} << sans << 600 << sans << 600;
        const QList<EmbeddedFace> fontconfig{
            {{sans}, 400},
            {{sans, QStringLiteral("IBM Plex Sans SemiBold")}, 600},
            {{mono}, 400},
            {{QStringLiteral("IBM Plex Mono SemiBold")}, 600}};
        QTest::newRow("fontconfig semibold by the family")
            << fontconfig << sans << 600 << sans << 600;
        QTest::newRow("fontconfig mono semibold")
            << fontconfig << mono << 600 << "IBM Plex Mono SemiBold" << 400;
    }
    void faceRequests() {
        QFETCH(QList<EmbeddedFace>, faces);
        QFETCH(QString, family);
        QFETCH(int, weight);
        QFETCH(QString, askedFamily);
        QFETCH(int, askedWeight);
        const FaceRequest asked = faceRequest(faces, family, weight);
        QCOMPARE(asked.family, askedFamily);
        QCOMPARE(asked.weight, askedWeight);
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

private:
    QLabel m_window;
};

QTEST_MAIN(TestTypography)
#include "tst_typography.moc"
