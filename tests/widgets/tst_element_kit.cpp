#include <functional>
#include <QLineEdit>
#include <QApplication>
#include <QFontDatabase>
#include <QSignalSpy>
#include <QPushButton>
#include <QTest>

#include <cmath>

#include <optional>

#include "theme/theme.h"
#include "widgets/icon_button.h"
#include "widgets/kit_dialog.h"
#include "widgets/vireo_button.h"
#include "widgets/status_dot.h"
#include "widgets/vireo_badge.h"
#include "widgets/vireo_chip.h"
#include "widgets/vireo_switch.h"

using namespace vireo;

namespace {

// The colour a widget fills itself with when drawn on the page, read just
// inside its top-left corner (away from the label, the border and the
// rounded corner).
QColor fillOf(QWidget& widget) {
    QImage image(widget.size(), QImage::Format_ARGB32);
    image.fill(colors::page);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image.pixelColor(8, 6);
}

QColor blend(const QColor& top, qreal alpha, const QColor& below) {
    return QColor::fromRgbF(top.redF() * alpha + below.redF() * (1 - alpha),
                            top.greenF() * alpha + below.greenF() * (1 - alpha),
                            top.blueF() * alpha + below.blueF() * (1 - alpha));
}

// WCAG's relative luminance and contrast ratio.
qreal luminance(const QColor& color) {
    const auto channel = [](qreal c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) + 0.0722 * channel(color.blueF());
}
qreal contrast(const QColor& a, const QColor& b) {
    const qreal la = luminance(a);
    const qreal lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The darkest pixel of a widget drawn on the page: its text.
QColor inkOf(QWidget& widget) {
    QImage image(widget.size(), QImage::Format_ARGB32);
    image.fill(colors::page);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    QColor darkest = Qt::white;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (luminance(pixel) < luminance(darkest)) darkest = pixel;
        }
    }
    return darkest;
}

bool near(const QColor& seen, const QColor& expected) {
    const bool close = std::abs(seen.red() - expected.red()) <= 3 && std::abs(seen.green() - expected.green()) <= 3 &&
                       std::abs(seen.blue() - expected.blue()) <= 3;
    if (!close) qWarning() << "seen" << seen.name() << "expected" << expected.name();
    return close;
}

}  // namespace

using Make = std::function<QWidget*(QWidget*)>;
Q_DECLARE_METATYPE(Make)

class TestElementKit final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Asking ends with the button's answer, or with no answer when the
    // dialog goes with its window: nothing stays waiting.
    void dialogAnswersOrEndsWhenDeleted() {
        QWidget window;
        window.show();
        std::optional<int> answer;
        auto* dialog = new KitDialog(&window);
        dialog->addButton(QStringLiteral("Vale"), VireoButton::Variant::primary, 7, QStringLiteral("ok"));
        auto ask = [](KitDialog* d, std::optional<int>& out) -> QCoro::Task<void> { out = co_await d->ask(); };
        QCoro::Task<void> first = ask(dialog, answer);
        dialog->findChild<VireoButton*>(QStringLiteral("ok"))->click();
        QTRY_COMPARE(answer, std::optional<int>(7));
        QVERIFY(first.isReady());

        answer.reset();
        QCoro::Task<void> second = ask(dialog, answer);
        delete dialog;
        QTRY_COMPARE(answer, std::optional<int>(int(QDialog::Rejected)));
        QVERIFY(second.isReady());
    }

    void initTestCase() {
        QVERIFY(loadFonts() >= 1);
        qApp->setStyleSheet(applicationStyleSheet());
        markKeyboardFocus(*qobject_cast<QApplication*>(QCoreApplication::instance()));
    }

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
        // Drawn at 45 % over the page.
        QVERIFY(near(fillOf(button), blend(colors::brand, 0.45, colors::page)));
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(runs, 0);
        button.setAction([&] { ++runs; });
        QVERIFY(button.isEnabled());
        QVERIFY(near(fillOf(button), colors::brand));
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

    // A secondary button that can be pressed reads as one: its text stands
    // out from its fill, and a disabled one is clearly fainter.
    void secondaryButtonReadsAsEnabled() {
        VireoButton enabled(QStringLiteral("Imprimir prueba"), VireoButton::Variant::ghost, {});
        enabled.setAction([] {});
        VireoButton disabled(QStringLiteral("Imprimir prueba"), VireoButton::Variant::ghost, {});
        for (VireoButton* button : {&enabled, &disabled}) button->resize(button->sizeHint());
        const QColor fill = fillOf(enabled);
        QVERIFY(near(fill, colors::surface));
        QVERIFY(contrast(inkOf(enabled), fill) >= 7.0);
        QVERIFY(contrast(inkOf(disabled), fillOf(disabled)) < 3.0);
        QVERIFY(contrast(inkOf(enabled), inkOf(disabled)) >= 3.0);
    }

    // A button reached with Tab wears a ring; a click leaves none.
    void buttonFocusRingComesFromTheKeyboard() {
        QWidget window;
        auto* before = new QPushButton(QStringLiteral("Antes"), &window);
        auto* button = new VireoButton(QStringLiteral("Guardar"), VireoButton::Variant::primary, {}, &window);
        button->setAction([] {});
        button->move(0, 60);
        button->resize(button->sizeHint());
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        const auto edge = [button] {
            QImage image(button->size(), QImage::Format_ARGB32);
            image.fill(colors::page);
            button->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
            return image.pixelColor(1, button->height() / 2);
        };
        before->setFocus();
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(!button->hasFocus());
        QVERIFY(near(edge(), colors::brand));
        QTest::keyClick(&window, Qt::Key_Tab);
        QTRY_VERIFY(button->hasFocus());
        QVERIFY(near(edge(), colors::text));
    }

    // Every kind of control wears a ring when it has focus from the
    // keyboard, and looks unfocused when it was given focus otherwise (the
    // first control of a window just opened, focus handed back by code or
    // moved on from a control that was hidden).
    void ringOnlyFromTheKeyboard_data() {
        QTest::addColumn<Make>("make");
        QTest::newRow("button") << Make([](QWidget* parent) {
            auto* button = new VireoButton(QStringLiteral("Guardar"), VireoButton::Variant::ghost, {}, parent);
            button->setAction([] {});
            return button;
        });
        QTest::newRow("chip") << Make([](QWidget* parent) { return new VireoChip(QStringLiteral("80 mm"), false, parent); });
        QTest::newRow("icon button") << Make([](QWidget* parent) {
            return new IconButton(QChar(0x270E), IconButton::Tone::normal, parent);
        });
        QTest::newRow("switch") << Make([](QWidget* parent) { return new VireoSwitch(true, parent); });
    }
    void ringOnlyFromTheKeyboard() {
        QFETCH(Make, make);
        QWidget window;
        auto* before = new QLineEdit(&window);
        QWidget* control = make(&window);
        control->move(0, 60);
        control->resize(control->sizeHint());
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        const auto look = [control] { return control->grab().toImage(); };
        before->setFocus();
        const QImage plain = look();
        control->setFocus(Qt::OtherFocusReason);
        QVERIFY(control->hasFocus());
        QCOMPARE(look(), plain);
        before->setFocus();
        QTest::keyClick(before, Qt::Key_Tab);
        QTRY_VERIFY(control->hasFocus());
        QVERIFY(hasKeyboardFocus(control));
        QVERIFY(look() != plain);
        control->setFocus(Qt::ActiveWindowFocusReason);
        QTest::keyClick(control, Qt::Key_Backtab);
        QTRY_VERIFY(before->hasFocus());
        QVERIFY(!control->property("keyboardFocus").toBool());
        QCOMPARE(look(), plain);
        // Qt moves focus on "as if by Tab" when the focused control is
        // hidden (a screen left, a layout changed): no key was pressed.
        QCoreApplication::processEvents();  // the Shift+Tab above fully handled
        before->hide();
        QTRY_VERIFY(control->hasFocus());
        QVERIFY(!control->property("keyboardFocus").toBool());
        QCOMPARE(look(), plain);
    }

    // A chip takes focus from Tab, not from a click (no frame left behind).
    void chipFocusComesFromTheKeyboardOnly() {
        QWidget window;
        auto* before = new QPushButton(QStringLiteral("Antes"), &window);
        auto* chip = new VireoChip(QStringLiteral("80 mm"), false, &window);
        chip->move(0, 60);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        before->setFocus();
        QTest::mouseClick(chip, Qt::LeftButton);
        QVERIFY(!chip->hasFocus());
        QTest::keyClick(&window, Qt::Key_Tab);
        QTRY_VERIFY(chip->hasFocus());
    }

    void chipShowsSelection() {
        VireoChip chip(QStringLiteral("80 mm"));
        chip.resize(chip.sizeHint());
        QVERIFY(!chip.isSelected());
        QVERIFY(near(fillOf(chip), colors::surface));
        chip.setSelected(true);
        QVERIFY(near(fillOf(chip), colors::brandTint));
        chip.setSelected(false);
        QVERIFY(near(fillOf(chip), colors::surface));
    }
};

QTEST_MAIN(TestElementKit)
#include "tst_element_kit.moc"
