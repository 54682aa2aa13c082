/*
 * Drives the printer form drawer through its own widgets and checks what reaches its draft, its
 * messages and its signals; no server takes part. A Form opens the drawer on a PrinterDraft and
 * shows it, then finds child widgets by object name to type into and click them. Results are read
 * back either from the draft, often as JSON, or from what the widgets show. Most tests come as a
 * pair: the method ending in _data adds rows, and its namesake runs once per row and fetches the
 * columns by name. Expected values for the server printer come from odd(), so the two have to
 * change together.
 */
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <functional>

#include "core/models/printer.h"
#include "core/models/drafts.h"
#include "features/printers/printer_form_drawer.h"
#include "support/catalan.h"
#include "theme/theme.h"
#include "widgets/vireo_button.h"
#include "widgets/vireo_chip.h"

using namespace vireo;
using Draft = PrinterDraft;

using Edit = std::function<void(Draft&)>;
// Edit and PrinterDraft are used as test data columns, which QtTest stores by meta type. The
// macros specialise a Qt template, so they stand at global scope, before the tests that use them.
Q_DECLARE_METATYPE(Edit)
Q_DECLARE_METATYPE(PrinterDraft)

namespace {

// A new printer's draft with the given name, host and port.
Draft typed(const QString& name, const QString& host, qint64 port = 9100) {
    // Whatever is not set here keeps the draft's defaults, so a row built with this helper differs
    // from an untouched draft in these three fields at most.
    Draft draft;
    draft.name = name;
    draft.host = host;
    draft.port = port;
    return draft;
}

}  // namespace

namespace {

// Used for a name or a host that is empty or only blanks. An emptied port gets kBadPort instead,
// as the "emptied" row of portField shows.
const QString kRequired = QStringLiteral("Este campo es obligatorio.");
const QString kBadHost = QStringLiteral("Introduce una IP (v4 o v6) o un nombre de host válido.");
const QString kBadPort = QStringLiteral("El puerto debe ser un número entre 1 y 65535.");

// A printer from the server whose width no chip offers.
Printer odd() {
    // Other tests count on these values: 3 copies and 2 blank lines in numberField, drawer off and
    // cut on in the switches test, and 76 mm with 48 columns in the unknown width test. Changing
    // one means changing the expectations there.
    return Printer::fromJson(
        Json::parse(R"({"id": 4, "center_id": 1, "name": "Cocina", "function": "cocina",
        "host": "10.0.0.7", "port": 9101, "width_mm": 76, "columns": 48, "drawer_enabled": false,
        "cut_enabled": true, "profile": "termica", "default_copies": 3, "footer_blank_lines": 2})"));
}

// The drawer shown on its own, opened on a draft, as the operator sees it.
struct Form {
    // The drawer is opened before it is shown, and it has to be shown because focus and the
    // isVisible() checks depend on it.
    explicit Form(const Draft& draft = {}, bool editing = false) {
        drawer.open(draft, editing);
        drawer.resize(PrinterFormDrawer::kWidth, 900);
        drawer.show();
    }

    // A missing name, or a widget of another type than T, ends the whole test program through
    // qFatal. That is why callers use the result without a null check. findChild() is const and
    // still gives a changeable child, so the helpers can be const while they edit the form.
    template <typename T>
    T* find(const QString& name) const {
        T* widget = drawer.findChild<T*>(name);
        if (!widget) qFatal("no widget named %s", qPrintable(name));
        return widget;
    }
    QLineEdit* edit(const QString& name) const { return find<QLineEdit>(name); }
    // Replaces the field's text as typed keys (every key is one edit).
    void retype(const QString& name, const QString& text) const {
        QLineEdit* field = edit(name);
        // With everything selected, the first key replaces the old text. An empty text has no
        // first key, so Backspace removes the selection instead.
        field->setFocus();
        field->selectAll();
        if (text.isEmpty()) {
            QTest::keyClick(field, Qt::Key_Backspace);
        } else {
            QTest::keyClicks(field, text);
        }
    }
    void click(const QString& name) const {
        // Looked up as QAbstractButton so that chips and form buttons share one helper. The event
        // goes through the normal mouse path, so a disabled button ignores it.
        QTest::mouseClick(find<QAbstractButton>(name), Qt::LeftButton);
    }
    // The message under a checked field; empty while none is shown.
    QString message(const QString& field) const {
        // Rests on a naming rule: the label for field X is called XError. The label exists even
        // while hidden, so its visibility decides, not its text, which could be left from an
        // earlier error.
        auto* label = find<QLabel>(field + QStringLiteral("Error"));
        return label->isVisibleTo(&drawer) ? label->text() : QString();
    }
    // isVisibleTo() also counts hidden parents up to the drawer, so a widget inside a hidden row
    // is reported as not shown.
    bool shown(const QString& name) const { return find<QWidget>(name)->isVisibleTo(&drawer); }
    QStringList selectedChips() const {
        QStringList names;
        // Visibility is not looked at, so a chip selected in a hidden row is listed too. The names
        // are sorted because the tests compare whole lists and should not depend on the order of
        // the child widgets.
        for (VireoChip* chip : drawer.findChildren<VireoChip*>()) {
            if (chip->isSelected()) names << chip->objectName();
        }
        names.sort();
        return names;
    }
    // Built anew from the current draft on each call, so it can be read before and after an edit.
    Json body() const { return drawer.draft().toJson(); }

    PrinterFormDrawer drawer;
};

QString dump(const Json& json) {
    // QCOMPARE can print a QString when it fails, so a mismatch shows the two JSON texts.
    return QString::fromStdString(json.dump());
}

}  // namespace

// Each test builds its own Form, so edits do not carry over from one test or data row to the next.
// Only the theme is shared, set once on the application.
class TestPrinterForm final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // QtTest calls this once before the tests, so each drawer is built with the theme already
    // applied.
    void initTestCase() { applyTheme(*qApp); }

    // The expected column holds a function that makes the one change a chip stands for. The test
    // applies it to a copy of the starting draft and compares the whole result, which also catches
    // a chip that alters some other field.
    void chipSetsItsValue_data() {
        QTest::addColumn<qint64>("startWidth");
        QTest::addColumn<QString>("chip");
        QTest::addColumn<Edit>("expected");
        QTest::addColumn<bool>("columnsShown");
        QTest::newRow("58 mm hides the columns")
            << qint64(80) << "chip-width-58" << Edit([](Draft& d) { d.widthMm = 58; }) << false;
        QTest::newRow("50 mm hides the columns")
            << qint64(80) << "chip-width-50" << Edit([](Draft& d) { d.widthMm = 50; }) << false;
        // Starts at 58 because the clicked chip must not be the selected one already: from 80 the
        // click would change nothing and the signal count would be 0 instead of 1.
        QTest::newRow("80 mm shows them")
            << qint64(58) << "chip-width-80" << Edit([](Draft& d) { d.widthMm = 80; }) << true;
        // Needs a default draft that does not already have 48 columns, for the same reason; the
        // function and profile rows depend on the defaults in the same way.
        QTest::newRow("48 columns")
            << qint64(80) << "chip-columns-48" << Edit([](Draft& d) { d.columns = 48; }) << true;
        QTest::newRow("kitchen") << qint64(80) << "chip-function-cocina"
                                 << Edit([](Draft& d) { d.function = PrinterFunction::cocina; })
                                 << true;
        QTest::newRow("bar") << qint64(80) << "chip-function-barra"
                             << Edit([](Draft& d) { d.function = PrinterFunction::barra; }) << true;
        QTest::newRow("text only")
            << qint64(80) << "chip-profile-solo_texto"
            << Edit([](Draft& d) { d.profile = PrinterProfile::soloTexto; }) << true;
        QTest::newRow("logo") << qint64(80) << "chip-profile-termica_logo"
                              << Edit([](Draft& d) { d.profile = PrinterProfile::termicaLogo; })
                              << true;
    }
    void chipSetsItsValue() {
        QFETCH(qint64, startWidth);
        QFETCH(QString, chip);
        QFETCH(Edit, expected);
        QFETCH(bool, columnsShown);
        Draft start;
        start.widthMm = startWidth;
        Draft chosen = start;
        expected(chosen);
        Form form(start);
        QSignalSpy changed(&form.drawer, &PrinterFormDrawer::draftChanged);
        form.click(chip);
        QCOMPARE(dump(form.body()), dump(chosen.toJson()));
        QVERIFY(form.find<VireoChip>(chip)->isSelected());
        // Of the widths tried in these tests (50, 58, 76 and 80), only 80 shows the columns row.
        QCOMPARE(form.shown(QStringLiteral("columnsRow")), columnsShown);
        // One chip per row (the hidden columns row too): the new one replaced
        // the row's old selection.
        QCOMPARE(form.selectedChips().size(), 4);
        // A second click on the selected chip is not an edit: it must not clear the selection or
        // emit again. One signal after two clicks also shows that the first click emitted just
        // once.
        form.click(chip);
        QCOMPARE(changed.count(), 1);
    }

    // A width without a chip has to survive edits to other fields: 76 is still in the body after
    // the name is retyped, and gives way to 58 only when that chip is clicked.
    void unknownWidthSelectsNoChipAndIsSentBack() {
        Form form(Draft::fromPrinter(odd()), true);
        // Three names instead of the usual four, as the width row has no selection. The 48 columns
        // chip is listed although its row is hidden, and the list is in sorted order to match
        // selectedChips().
        QCOMPARE(form.selectedChips(), QStringList({QStringLiteral("chip-columns-48"),
                                                    QStringLiteral("chip-function-cocina"),
                                                    QStringLiteral("chip-profile-termica")}));
        QVERIFY(!form.shown(QStringLiteral("columnsRow")));
        QCOMPARE(form.edit(QStringLiteral("printerName"))->text(), QStringLiteral("Cocina"));
        QCOMPARE(form.edit(QStringLiteral("printerHost"))->text(), QStringLiteral("10.0.0.7"));
        QCOMPARE(form.edit(QStringLiteral("printerPort"))->text(), QStringLiteral("9101"));
        QCOMPARE(form.edit(QStringLiteral("defaultCopies"))->text(), QStringLiteral("3"));
        form.retype(QStringLiteral("printerName"), QStringLiteral("Cocina 2"));
        QCOMPARE(form.body()["width_mm"].get<int>(), 76);
        // Hiding the columns row does not drop its value; it is still sent.
        QCOMPARE(form.body()["columns"].get<int>(), 48);
        form.click(QStringLiteral("chip-width-58"));
        QCOMPARE(form.body()["width_mm"].get<int>(), 58);
    }

    // Four columns keep apart what is typed, what the draft stores, what text stays in the field
    // and what message appears, because these can disagree for a bad port.
    void portField_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<qint64>("port");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("message");
        QTest::newRow("valid") << "9200" << qint64(9200) << "9200" << QString();
        QTest::newRow("highest") << "65535" << qint64(65535) << "65535" << QString();
        QTest::newRow("lowest") << "1" << qint64(1) << "1" << QString();
        // Out-of-range ports go into the draft unchanged, unlike the copies and blank lines in
        // numberField, which are limited. The error then speaks of the number the operator
        // actually typed.
        QTest::newRow("zero is kept, not limited") << "0" << qint64(0) << "0" << kBadPort;
        QTest::newRow("above the highest") << "65536" << qint64(65536) << "65536" << kBadPort;
        // The keys store 9, 93, 930 and then 9300. With the "x" the text is no longer a number, so
        // the draft stays at 9300 while the text and the message show the problem.
        QTest::newRow("letters after a valid port")
            << "9300x" << qint64(9300) << "9300x" << kBadPort;
        // The draft keeps the 9100 it was opened with, which is a valid port, yet the message
        // appears. The check must therefore judge the text in the field and not just the stored
        // port.
        QTest::newRow("emptied") << "" << qint64(9100) << "" << kBadPort;
        // "+8" is the port 8: the field starts over with "8", then "0" follows.
        QTest::newRow("a new port restarts the text") << "+80" << qint64(80) << "80" << QString();
    }
    void portField() {
        QFETCH(QString, typed);
        QFETCH(qint64, port);
        QFETCH(QString, shown);
        QFETCH(QString, message);
        Form form;
        form.retype(QStringLiteral("printerPort"), typed);
        QCOMPARE(form.drawer.draft().port, port);
        QCOMPARE(form.edit(QStringLiteral("printerPort"))->text(), shown);
        QCOMPARE(form.message(QStringLiteral("printerPort")), message);
        // Only the field touched shows a message.
        QCOMPARE(form.message(QStringLiteral("printerName")), QString());
    }

    // The stored column is what the draft holds while the operator is still typing. Out-of-range
    // numbers are pulled to the nearest limit: 0 copies become 1, 250 become 99, and 25 blank
    // lines become 20.
    void numberField_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("stored");
        QTest::addColumn<QString>("range");  // said under the field while typed; empty: nothing
        QTest::newRow("copies 0") << "defaultCopies" << "0" << "default_copies" << 1 << "Entre 1 y 99";
        QTest::newRow("copies 250") << "defaultCopies" << "250" << "default_copies" << 99 << "Entre 1 y 99";
        QTest::newRow("copies 12") << "defaultCopies" << "12" << "default_copies" << 12 << QString();
        // Text that is not a number leaves the opening value, 3 from odd(), and shows no range
        // note. Emptying the blank lines below likewise leaves 2.
        QTest::newRow("copies letters") << "defaultCopies" << "x" << "default_copies" << 3 << QString();
        QTest::newRow("blank lines 25") << "footerBlankLines" << "25" << "footer_blank_lines" << 20 << "Entre 0 y 20";
        QTest::newRow("blank lines 0") << "footerBlankLines" << "0" << "footer_blank_lines" << 0 << QString();
        QTest::newRow("blank lines emptied") << "footerBlankLines" << "" << "footer_blank_lines" << 2 << QString();
    }
    void numberField() {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, key);
        QFETCH(int, stored);
        QFETCH(QString, range);
        Form form(Draft::fromPrinter(odd()));  // 3 copies, 2 blank lines
        // The last part of the test needs the field to lose focus, and focus moves only take
        // effect in an active window.
        form.drawer.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form.drawer));
        form.retype(field, typed);
        QCOMPARE(form.body()[key.toStdString()].get<int>(), stored);
        QCOMPARE(form.edit(field)->text(), typed);   // not rewritten while typing
        // Searched from the field's own parent, because the copies and the blank lines fields each
        // have a note called numberRange.
        auto* note = form.edit(field)->parentWidget()->findChild<QLabel*>(QStringLiteral("numberRange"));
        QCOMPARE(note->isVisible(), !range.isEmpty());
        if (!range.isEmpty()) QCOMPARE(note->text(), range);
        QVERIFY(form.drawer.validateAll() == true);  // never blocks a save
        // Leaving the field is what rewrites it. For "250" the text stays "250" with the note
        // beside it until focus moves to the name; then it becomes "99" and the note goes away.
        form.edit(QStringLiteral("printerName"))->setFocus();
        QTRY_VERIFY(!form.edit(field)->hasFocus());
        QCOMPARE(form.edit(field)->text(), QString::number(stored));
        QVERIFY(!note->isVisible());
    }

    // The draft counts in dots, shown at 8 dots to the millimetre: 4 dots read "0.5 mm" and 576
    // read "72.0 mm". One press moves 4 dots within 0 to 576, and the button at a reached limit is
    // disabled.
    void marginStepper_data() {
        QTest::addColumn<QString>("stepper");
        QTest::addColumn<qint64>("start");
        QTest::addColumn<QString>("press");  // "Minus", "Plus" or nothing
        QTest::addColumn<qint64>("dots");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("minusEnabled");
        QTest::addColumn<bool>("plusEnabled");
        QTest::newRow("zero") << "marginLeft" << qint64(0) << "" << qint64(0) << "0.0 mm" << false
                              << true;
        QTest::newRow("one step up")
            << "marginLeft" << qint64(0) << "Plus" << qint64(4) << "0.5 mm" << true << true;
        QTest::newRow("highest") << "marginRight" << qint64(576) << "" << qint64(576) << "72.0 mm"
                                 << true << false;
        QTest::newRow("up to the highest")
            << "marginRight" << qint64(572) << "Plus" << qint64(576) << "72.0 mm" << true << false;
        QTest::newRow("down to zero")
            << "marginRight" << qint64(4) << "Minus" << qint64(0) << "0.0 mm" << false << true;
        // A value off the 4-dot grid is not rounded to it: 10 minus 4 gives 6, which is 0.75 mm
        // and reads "0.8 mm".
        QTest::newRow("offset kept")
            << "marginLeft" << qint64(10) << "Minus" << qint64(6) << "0.8 mm" << true << true;
        // A full step would give 578, so the press stops at 576 and Plus turns off.
        QTest::newRow("offset near the top")
            << "marginLeft" << qint64(574) << "Plus" << qint64(576) << "72.0 mm" << true << false;
    }
    void marginStepper() {
        QFETCH(QString, stepper);
        QFETCH(qint64, start);
        QFETCH(QString, press);
        QFETCH(qint64, dots);
        QFETCH(QString, text);
        QFETCH(bool, minusEnabled);
        QFETCH(bool, plusEnabled);
        const bool left = stepper == QLatin1String("marginLeft");
        // The other margin starts at 8 and must still be 8 at the end, which catches a stepper
        // wired to the wrong side.
        Draft draft;
        draft.leftMarginDots = left ? start : 8;
        draft.rightMarginDots = left ? 8 : start;
        Form form(draft);
        // Rows with no press check how the stepper looks right after opening.
        if (!press.isEmpty()) form.click(stepper + press);
        QCOMPARE(
            left ? form.drawer.draft().leftMarginDots : form.drawer.draft().rightMarginDots,
            dots);
        QCOMPARE(
            left ? form.drawer.draft().rightMarginDots : form.drawer.draft().leftMarginDots,
            qint64(8));
        QCOMPARE(form.find<QLabel>(stepper + QStringLiteral("Value"))->text(), text);
        QCOMPARE(form.find<QWidget>(stepper + QStringLiteral("Minus"))->isEnabled(), minusEnabled);
        QCOMPARE(form.find<QWidget>(stepper + QStringLiteral("Plus"))->isEnabled(), plusEnabled);
    }

    // The two switches start at opposite values, so one click on each covers both directions.
    void switchesAskForTheOppositeValue() {
        Form form(Draft::fromPrinter(odd()));  // drawer off, cut on
        QTest::mouseClick(form.find<QWidget>(QStringLiteral("drawerSwitch")), Qt::LeftButton);
        QTest::mouseClick(form.find<QWidget>(QStringLiteral("cutSwitch")), Qt::LeftButton);
        QCOMPARE(form.body()["drawer_enabled"].get<bool>(), true);
        QCOMPARE(form.body()["cut_enabled"].get<bool>(), false);
    }

    // Messages appear as soon as a field is touched, and all at once on save.
    void validateAll_data() {
        // An empty message column means the field passes. The test works out the expected return
        // value and the focused field from these three columns.
        QTest::addColumn<PrinterDraft>("values");
        QTest::addColumn<QString>("nameMessage");
        QTest::addColumn<QString>("hostMessage");
        QTest::addColumn<QString>("portMessage");
        // The port has no message here because a new draft already carries a valid one; the name
        // and the host start empty.
        QTest::newRow("new printer untouched")
            << Draft() << kRequired << kRequired << QString();
        QTest::newRow("valid") << typed(QStringLiteral("Caja"), QStringLiteral("10.0.0.5"))
                               << QString() << QString() << QString();
        QTest::newRow("padded values pass")
            << typed(QStringLiteral(" Caja "), QStringLiteral("  caja.local "))
            << QString() << QString() << QString();
        QTest::newRow("blank name")
            << typed(QStringLiteral("   "), QStringLiteral("fe80::1"))
            << kRequired << QString() << QString();
        QTest::newRow("blank host")
            << typed(QStringLiteral("Caja"), QStringLiteral(" \t"))
            << QString() << kRequired << QString();
        QTest::newRow("underscore")
            << typed(QStringLiteral("C"), QStringLiteral("caja_1"))
            << QString() << kBadHost << QString();
        // The last group is above 255, and the text must not slip through as a host name made of
        // digits and dots.
        QTest::newRow("address group of 256")
            << typed(QStringLiteral("C"), QStringLiteral("10.0.0.256"))
            << QString() << kBadHost << QString();
        // A one-letter host is valid, so the port is the only field at fault in this row and the
        // next.
        QTest::newRow("port 0") << typed(QStringLiteral("C"), QStringLiteral("h"), 0)
                                << QString() << QString() << kBadPort;
        QTest::newRow("port 65536") << typed(QStringLiteral("C"), QStringLiteral("h"), 65536)
                                    << QString() << QString() << kBadPort;
    }
    void validateAll() {
        QFETCH(PrinterDraft, values);
        QFETCH(QString, nameMessage);
        QFETCH(QString, hostMessage);
        QFETCH(QString, portMessage);
        Form form(values);
        form.drawer.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form.drawer));
        // Focus starts on a field outside the three being checked. A refused save then has to move
        // it, and a passing one has to leave it here.
        form.edit(QStringLiteral("defaultCopies"))->setFocus();
        // Opening on invalid values shows no message by itself; nothing has been touched yet.
        for (const char* field : {"printerName", "printerHost", "printerPort"}) {
            QCOMPARE(form.message(QLatin1String(field)), QString());
        }
        const bool passes = nameMessage.isEmpty() && hostMessage.isEmpty() && portMessage.isEmpty();
        QCOMPARE(form.drawer.validateAll(), passes);
        QCOMPARE(form.message(QStringLiteral("printerName")), nameMessage);
        QCOMPARE(form.message(QStringLiteral("printerHost")), hostMessage);
        QCOMPARE(form.message(QStringLiteral("printerPort")), portMessage);
        // A refused save takes the operator to the first field in error.
        const QString first = !nameMessage.isEmpty() ? QStringLiteral("printerName")
                              : !hostMessage.isEmpty() ? QStringLiteral("printerHost")
                              : !portMessage.isEmpty() ? QStringLiteral("printerPort")
                                                       : QStringLiteral("defaultCopies");
        // Fields are taken in the order name, host, port. In the untouched row both name and host
        // fail, and the name gets the focus.
        QTRY_VERIFY(form.edit(first)->hasFocus());
    }

    void messagesFollowTheTouchedFieldAndAnOpenStartsOver() {
        Form form;
        form.retype(QStringLiteral("printerHost"), QStringLiteral("caja_1"));
        QCOMPARE(form.message(QStringLiteral("printerHost")), kBadHost);
        QCOMPARE(form.message(QStringLiteral("printerName")), QString());
        // Blanks around a host pass the check but stay in the draft exactly as typed.
        form.retype(QStringLiteral("printerHost"), QStringLiteral(" caja-1 "));
        QCOMPARE(form.message(QStringLiteral("printerHost")), QString());
        QCOMPARE(form.drawer.draft().host, QStringLiteral(" caja-1 "));
        // Fails because the name is still empty. This puts up a name message, which the open()
        // below has to clear.
        QVERIFY(!form.drawer.validateAll());

        form.drawer.open(Draft::fromPrinter(odd()), true);
        QCOMPARE(form.message(QStringLiteral("printerName")), QString());
        QCOMPARE(form.edit(QStringLiteral("printerHost"))->text(), QStringLiteral("10.0.0.7"));
        QVERIFY(form.drawer.draft() == Draft::fromPrinter(odd()));
    }

    void buttonsAndSavingState() {
        Form form;
        QSignalSpy close(&form.drawer, &PrinterFormDrawer::closeRequested);
        QSignalSpy save(&form.drawer, &PrinterFormDrawer::saveRequested);
        auto* saveButton = form.find<VireoButton>(QStringLiteral("formSave"));
        auto* cancel = form.find<VireoButton>(QStringLiteral("formCancel"));
        QCOMPARE(form.find<QLabel>(QStringLiteral("formTitle"))->text(),
                 QStringLiteral("Añadir impresora"));
        QCOMPARE(saveButton->text(), QStringLiteral("Guardar"));
        // The form is empty and saveRequested is emitted all the same: the drawer does not check
        // before it asks, so the receiver has to call validateAll() itself.
        form.click(QStringLiteral("formSave"));
        form.click(QStringLiteral("formCancel"));
        form.click(QStringLiteral("formClose"));
        QCOMPARE(save.count(), 1);
        // Cancel and the close icon emit the same signal, once each.
        QCOMPARE(close.count(), 2);

        form.drawer.setSaving(true);
        QCOMPARE(saveButton->text(), QStringLiteral("Guardando…"));
        form.click(QStringLiteral("formSave"));
        form.click(QStringLiteral("formCancel"));
        form.click(QStringLiteral("formClose"));
        QCOMPARE(save.count(), 1);
        QCOMPARE(close.count(), 3);  // the close icon stays enabled
        QVERIFY(!cancel->isEnabled());

        form.drawer.setSaving(false);
        QCOMPARE(saveButton->text(), QStringLiteral("Guardar"));
        QVERIFY(cancel->isEnabled() && saveButton->isEnabled());
    }

    void catalanTexts() {
        // Created before the Form, so the drawer is built with the translation in place and is
        // destroyed before it.
        test::Catalan catalan;
        QVERIFY(catalan.loaded());
        Form form(Draft::fromPrinter(odd()), true);
        QCOMPARE(form.find<QLabel>(QStringLiteral("formTitle"))->text(),
                 QStringLiteral("Editar la impressora"));
        // Only the visible text is translated; object names such as chip-function-caja stay the
        // same in each language.
        QCOMPARE(form.find<VireoChip>(QStringLiteral("chip-function-caja"))->text(),
                 QStringLiteral("Caixa"));
        QCOMPARE(form.find<VireoChip>(QStringLiteral("chip-profile-termica_logo"))->text(),
                 QStringLiteral("Tèrmica + logo del centre"));
        // The same drawer is reopened for a new printer, so the title has to change from editing
        // to adding, still in Catalan.
        form.drawer.open(Draft(), false);
        QCOMPARE(form.find<QLabel>(QStringLiteral("formTitle"))->text(),
                 QStringLiteral("Afegir impressora"));
        QVERIFY(!form.drawer.validateAll());
        QCOMPARE(form.message(QStringLiteral("printerName")),
                 QStringLiteral("Aquest camp és obligatori."));
        form.drawer.setSaving(true);
        QCOMPARE(form.find<VireoButton>(QStringLiteral("formSave"))->text(),
                 QStringLiteral("Desant…"));
        QCOMPARE(form.find<VireoButton>(QStringLiteral("formCancel"))->text(),
                 QStringLiteral("Cancel·lar"));
    }
};

// Supplies main() with the application object. The moc file is included after it because the
// Q_OBJECT class is defined in this source file and has no header of its own.
QTEST_MAIN(TestPrinterForm)
#include "tst_printer_form.moc"
