/*
 * Drives the ticket template screen the way an operator would, with clicks and keys, against a
 * server double and a virtual printer on the local machine. Tests of the whole screen build a
 * Desk: up() starts the printer, the server and the session in that order, then open() builds and
 * shows the screen. A scripted engine stands in for the web view and records its pages in lists
 * and counters that outlive it, so a test can read them after the screen is gone. Engine settings
 * and the typing pause have to be set before open(), which copies them. Rendering, saving and
 * drawing are asynchronous, so the checks wait on what can be observed: settled(), the page count,
 * the toast or the server's own copy.
 */
#include <QComboBox>
#include <QCoroTimer>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

#include <functional>
#include <memory>

#include "app/session_controller.h"
#include "core/models/drafts.h"
#include "features/templates/preview_webview.h"
#include "features/templates/template_form_card.h"
#include "features/templates/template_preview_section.h"
#include "features/templates/template_text_field.h"
#include "app/direct_printer.h"
#include "core/services/job_cycle_gate.h"
#include "features/templates/templates_screen.h"
#include "features/templates/text_preview_webview.h"
#include "features/templates/text_ticket_preview.h"
#include "support/await.h"
#include "support/catalan.h"
#include "support/session_desk.h"
#include "theme/theme.h"
#include "virtual_printer.h"
#include "widgets/toast.h"
#include "widgets/vireo_button.h"
#include "widgets/vireo_chip.h"

using namespace vireo;
using namespace std::chrono_literals;

namespace {

using test::toastText;

const std::string kHost = "127.0.0.75";

// Builds one template as the server stores it. header2 and footer1 are left out on purpose of the
// tests below: they check that an untouched line reads as empty in the form, and that footer1 is
// still absent from the server after a refused save. The copies, 2 and 3, differ from the built-in
// example's 1 and 1.
tpvsim::Json ticketTemplate(int id, const char* name, const char* type = "ticket", bool active = true) {
    return {{"id", id},          {"center_id", 1},       {"name", name},           {"document_type", type},
            {"media", "thermal_58"}, {"header1", "Casa Pepe"}, {"footer2", "Gràcies"}, {"is_active", active},
            {"is_system", false}, {"copies", {{"ticket", 2}, {"receipt", 3}}}};
}

// What the engine does in the tests: it records the pages it is given, and
// can be slow to start, fail to start, or be missing.
struct EngineScript {
    // The plain values are copied with the script, so changing them after the screen is opened has
    // no effect on its engines. The three shared pointers are copied as pointers: every copy of
    // one script counts and records in the same place, which is how a test sees what engines it
    // never holds have done.
    bool controller = true;
    bool failStart = false;
    std::chrono::milliseconds startDelay = 0ms;
    std::chrono::milliseconds drawDelay = 0ms;
    std::shared_ptr<int> engines = std::make_shared<int>(0);  // how many exist now
    std::shared_ptr<int> failingDraws = std::make_shared<int>(0);  // the next draws that fail
    std::shared_ptr<QStringList> pages = std::make_shared<QStringList>();
};

// Counts itself in and out through the shared counter, so a test can tell that the screen really
// destroyed its engine and did not just stop using it.
class ScriptedWebview final : public PreviewWebview {
public:
    // The counter is reached through m_script, not through the parameter, which has been moved
    // from by the time the body runs.
    explicit ScriptedWebview(EngineScript script) : m_script(std::move(script)) { ++*m_script.engines; }
    ~ScriptedWebview() override { --*m_script.engines; }
    bool hasController() const override { return m_script.controller; }
    QCoro::Task<void> initialize() override {
        // The copy lives in the coroutine's frame. After the wait only this copy is read, so the
        // screen may destroy the webview during the start without the resumed code reading a dead
        // member.
        const EngineScript script = m_script;  // this object may be gone when the wait ends
        if (script.startDelay > 0ms) co_await QCoro::sleepFor(script.startDelay);
        if (script.failStart) throw PreviewEngineError("el motor no arranca");
    }
    QCoro::Task<void> loadHtml(QString html) override {
        // The delayed path neither fails on request nor touches m_view: after the sleep the label
        // may be gone with its owner. The page still goes to the shared list, which the copied
        // script keeps alive.
        if (m_script.drawDelay > 0ms) {
            const EngineScript script = m_script;  // this object may be gone when the wait ends
            co_await QCoro::sleepFor(script.drawDelay);
            script.pages->append(html);
            co_return;
        }
        // Counts down one failure per draw. With 1, the first draw throws before its page is
        // recorded and the second goes through, so the page list holds drawn pages only.
        if (*m_script.failingDraws > 0) {
            --*m_script.failingDraws;
            throw PreviewEngineError("el renderizador se cerró");
        }
        m_script.pages->append(html);
        m_view.setText(html);
        co_return;
    }
    // The label is a member, so this pointer is good only while the webview itself lives.
    QWidget* view() override { return &m_view; }
    void dispose() override {}

private:
    EngineScript m_script;
    QLabel m_view;
};

// Everything one screen test needs, torn down by leaving the test function. Member order matters:
// gate comes before directPrinter, which is built from it, and screen is last, so it is destroyed
// first, while the printer, the server and the base's session it was built on still exist.
struct Desk : test::SessionDesk {
    std::shared_ptr<JobCycleGate> gate = std::make_shared<JobCycleGate>();
    DirectPrinter directPrinter{gate, logger};
    std::unique_ptr<tpvsim::TpvSim> sim;
    tpvsim::VirtualPrinter printer;
    EngineScript engine;
    bool textPreview = false;  // the preview made where no web engine exists
    // Long enough that a check made right after typing runs before the preview follows the text.
    // Tests that count pages straight after type() rely on it; the test about typing shortens it
    // to 150 ms.
    std::chrono::milliseconds typingPause{600};
    std::unique_ptr<TemplatesScreen> screen;

    // A centre with an active printer on the virtual printer, an inactive
    // one, and the given templates.
    bool up(const tpvsim::Json& templates) {
        // The printer has to be listening first, because the fixture below carries the port it was
        // given. Failures come back as false, since QVERIFY cannot be used in a function that
        // returns a value; the caller verifies the result.
        if (!printer.start(kHost)) return false;
        tpvsim::Json fixture = test::simFixture();
        // Only the first printer is active, with 42 columns. That number is what tells a render
        // made for the printer from one made for the template alone, which has 32 at 58 mm. The
        // second has to stay inactive: a test counts the entries of the printer choice and expects
        // it to be missing.
        fixture["config"]["printers"] = tpvsim::Json::array(
            {{{"id", 1}, {"center_id", 1}, {"name", "Caja"}, {"function", "caja"}, {"host", kHost},
              {"port", printer.port()}, {"width_mm", 80}, {"columns", 42}, {"drawer_enabled", false},
              {"cut_enabled", true}, {"profile", "termica"}},
             {{"id", 2}, {"center_id", 1}, {"name", "Terraza"}, {"function", "caja"}, {"host", kHost},
              {"port", 9}, {"width_mm", 80}, {"drawer_enabled", false}, {"cut_enabled", true},
              {"profile", "termica"}, {"active", false}}});
        fixture["config"]["templates"] = templates;
        sim = std::make_unique<tpvsim::TpvSim>(fixture);
        if (!sim->start(kHost)) return false;
        const bool ok = startSession("agent-token-1", kHost.c_str());
        if (!ok) qWarning() << logLines();
        return ok;
    }
    // The default width gives the wide layout; the compact test passes 600. The services are
    // filled from the Desk's fields here, so those fields must have their final values before the
    // call.
    void open(QSize size = {1100, 800}) {
        TemplatesScreen::Services services{*session, busy, logger, directPrinter};
        services.typingPause = typingPause;
        if (textPreview) {
            services.makeWebview = [] { return std::make_unique<TextPreviewWebview>(); };
        } else {
            // A factory and not a ready engine, because the screen makes a new one when it is
            // shown again after being hidden. The capture copies the script once, at this point,
            // and each engine made later gets its own copy with the same shared counters.
            services.makeWebview = [script = engine] { return std::make_unique<ScriptedWebview>(script); };
        }
        screen = std::make_unique<TemplatesScreen>(services);
        screen->resize(size);
        screen->show();
        QVERIFY(QTest::qWaitForWindowExposed(screen.get()));
    }
    TemplatePreviewSection& preview() const { return *screen->preview(); }
    // What the box shows: the ticket's plain-text lines, or the last page
    // given to the engine.
    QString shownPage() const {
        // The kind of preview is told from the widget tree: if a plain-text ticket exists its
        // lines are the answer and the engine's page list is not looked at. Before the first page
        // is drawn the result is an empty string, so a waiting contains() simply goes on waiting.
        if (auto* text = screen->findChild<TextTicketPreview*>()) return text->lines().join(QLatin1Char('\n'));
        return engine.pages->isEmpty() ? QString() : engine.pages->last();
    }
    bool settled() const {
        // Runs the event loop for up to five seconds, until neither a render nor a save is under
        // way. It does not cover the engine drawing the page, so tests that count pages wait for
        // the count as well.
        return QTest::qWaitFor([this] { return !preview().isLoading() && !screen->isSaving(); }, 5000);
    }
    // The templates on the server, by id.
    tpvsim::Json serverTemplate(int id) const {
        // Reads the server's current configuration, not the session's copy of it, so it shows what
        // a save really stored. An id that does not exist gives a null value; tests use that to
        // prove that no second template was created.
        const tpvsim::Json config = sim->config();
        for (const auto& t : config["templates"]) {
            if (t["id"] == id) return t;
        }
        return nullptr;
    }
    // Replaces the whole text through real key events, as the operator's typing would. An empty
    // text needs its own key: keyClicks with an empty string sends nothing and would leave the old
    // text in place, merely selected.
    void type(TemplateTextField* field, const QString& text) const {
        field->editor()->selectAll();
        if (text.isEmpty()) {
            QTest::keyClick(field->editor(), Qt::Key_Delete);
        } else {
            QTest::keyClicks(field->editor(), text);
        }
    }
    void save() const { screen->form()->saveButton()->click(); }
    // The name must be the object name of a chip that exists on the screen: the result of
    // findChild is used without a check.
    void chip(const char* name) const { screen->findChild<VireoChip*>(QString::fromLatin1(name))->click(); }
    // The rendered ticket's rule is as long as the line: the printer's 42
    // columns, or the 58 mm template's own 32.
    static int ruleLength(const QString& html) {
        // Four dashes are needed to count as a rule, so the two dashes of an HTML comment are
        // passed over. From the first match the end moves on while it meets dashes: a rule
        // starting at 100 with 42 dashes ends at 142 and gives 42. Without a match start and end
        // are both -1, the loop does not run and the result is 0.
        const qsizetype start = html.indexOf(QStringLiteral("----"));
        qsizetype end = start;
        while (end >= 0 && end < html.size() && html[end] == QLatin1Char('-')) ++end;
        return start < 0 ? 0 : int(end - start);
    }
};

}  // namespace

using DraftEdit = std::function<void(TemplateDraft&)>;
// Test data columns travel through QVariant, so each type that is not already known to Qt has to
// be declared before addColumn and QFETCH use it. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(DraftEdit)
Q_DECLARE_METATYPE(EngineScript)
Q_DECLARE_METATYPE(tpvsim::Json)
Q_DECLARE_METATYPE(tpvsim::VirtualPrinter::Mode)
Q_DECLARE_METATYPE(std::optional<qint64>)

class TestTemplatesScreen final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Every control a keyboard reaches can be named by a screen reader.
    void everyFocusableControlHasAName() {
        // One active template is loaded so that the filled form and the preview's printer controls
        // are on the screen when it is searched. The result is compared with an empty list, not
        // just tested for emptiness.
        Desk d;
        QVERIFY(d.up(tpvsim::Json::array({ticketTemplate(5, "Barra")})));
        d.open();
        QVERIFY(d.settled());
        QCOMPARE(test::keyboardProblems(d.screen.get()), QStringList());
    }

    // Qt Test runs this once, before the first test. Fonts and style sheet are applied to the
    // application, so widgets made later are measured with them.
    void initTestCase() {
        loadFonts();
        qApp->setStyleSheet(applicationStyleSheet());
    }
    // Runs before every test and every data row. A toast left by the one before would otherwise
    // satisfy a check on toastText(), or break one that expects no toast. Deleting a null pointer
    // does nothing, so no toast is fine too.
    void init() { delete currentToast(); }
    // The test's Desk is already destroyed here. Running the event loop briefly lets work still
    // queued by it finish before the next test starts.
    void cleanup() { QTest::qWait(20); }

    // The body of a save and of a render: absent lines left out, a line
    // typed and emptied sent empty, the copies always those loaded.
    void draftBody_data() {
        QTest::addColumn<DraftEdit>("edit");
        QTest::addColumn<QString>("body");
        // The counts are those draftBody() loads. They are not edited in any row, yet they are
        // expected in each body. Bodies are compared as text, so the order of the keys counts as
        // well as their values.
        const QString copies = QStringLiteral(R"("copies":{"ticket":2,"receipt":3}})");
        QTest::newRow("as loaded") << DraftEdit([](TemplateDraft&) {})
                                   << QStringLiteral(R"({"name":"Barra","document_type":"ticket","media":"thermal_58",)"
                                                     R"("header1":"Casa Pepe",)") + copies;
        // header1 was loaded with a text, so emptying it must be sent as an empty string for the
        // server to clear it. header2 was neither loaded nor typed and stays out of the body
        // altogether, while footer1 appears because it now has a text.
        QTest::newRow("a line typed, another emptied")
            << DraftEdit([](TemplateDraft& d) {
                   d.header1 = QString();
                   d.footer1 = QStringLiteral("Vuelva pronto");
               })
            << QStringLiteral(R"({"name":"Barra","document_type":"ticket","media":"thermal_58","header1":"",)"
                              R"("footer1":"Vuelva pronto",)") + copies;
        QTest::newRow("receipt at 80 mm")
            << DraftEdit([](TemplateDraft& d) {
                   d.documentType = TemplateDocumentType::receipt;
                   d.media = TemplateMedia::thermal80;
               })
            << QStringLiteral(R"({"name":"Barra","document_type":"receipt","media":"thermal_80",)"
                              R"("header1":"Casa Pepe",)") + copies;
    }
    void draftBody() {
        QFETCH(DraftEdit, edit);
        QFETCH(QString, body);
        PrintTemplate loaded;
        loaded.name = QStringLiteral("Barra");
        loaded.media = TemplateMedia::thermal58;
        loaded.header1 = QStringLiteral("Casa Pepe");
        loaded.ticketCopies = 2;
        loaded.receiptCopies = 3;
        // The draft is made from the loaded template before the edit, so it can tell a line that
        // was emptied from one that never had a text. Building an empty draft and filling it in
        // would not test that difference.
        TemplateDraft draft = TemplateDraft::fromTemplate(loaded);
        edit(draft);
        QCOMPARE(QString::fromStdString(draft.toJson().dump()), body);
    }

    // Which template the form edits: the first active ticket template, once.
    void syncFindsTheActiveTicketTemplate_data() {
        QTest::addColumn<tpvsim::Json>("templates");
        QTest::addColumn<int>("editedId");  // 0: none, the example is shown
        QTest::newRow("none") << tpvsim::Json::array() << 0;
        QTest::newRow("a receipt template only") << tpvsim::Json::array({ticketTemplate(4, "Resguardos", "receipt")})
                                                 << 0;
        QTest::newRow("an inactive one, then an active one")
            << tpvsim::Json::array({ticketTemplate(4, "Vieja", "ticket", false), ticketTemplate(5, "Barra")}) << 5;
        // The ids are in falling order, so first means first in the server's list: 6 is expected,
        // and a choice by lowest id would give 5.
        QTest::newRow("two active ones: the first")
            << tpvsim::Json::array({ticketTemplate(6, "Barra"), ticketTemplate(5, "Terraza")}) << 6;
    }
    void syncFindsTheActiveTicketTemplate() {
        QFETCH(tpvsim::Json, templates);
        QFETCH(int, editedId);
        Desk d;
        QVERIFY(d.up(templates));
        d.open();
        QVERIFY(d.settled());
        auto* notice = d.screen->findChild<QWidget*>(QStringLiteral("templatesNotice"));
        if (editedId == 0) {
            QVERIFY(!d.screen->activeTemplateId());
            // With nothing to edit the form is filled from the built-in example, but no id is set.
            // The preview needs a saved template, so no page may reach the engine, the box shows a
            // hint and the print button stays hidden.
            QVERIFY(d.screen->draft() == TemplateDraft::builtInExample());
            QVERIFY(notice->isVisible());
            QCOMPARE(d.screen->form()->nameEdit()->text(), QStringLiteral("Ticket caja"));
            QCOMPARE(d.screen->form()->footer2()->text(), QStringLiteral("IVA incluido"));
            QVERIFY(d.screen->findChild<VireoChip*>(QStringLiteral("chip-media-80"))->isSelected());
            QVERIFY(d.engine.pages->isEmpty());
            QCOMPARE(d.preview().shownBody(),
                     QStringLiteral("Guarda la plantilla para ver la vista previa real, generada por el TPV."));
            QVERIFY(!d.screen->findChild<VireoButton*>(QStringLiteral("previewPrint"))->isVisible());
        } else {
            QCOMPARE(d.screen->activeTemplateId(), std::optional<qint64>(editedId));
            QVERIFY(!notice->isVisible());
            QCOMPARE(d.screen->form()->nameEdit()->text(),
                     QString::fromStdString(d.serverTemplate(editedId)["name"]));
            QCOMPARE(d.screen->form()->header1()->text(), QStringLiteral("Casa Pepe"));
            QCOMPARE(d.screen->form()->header2()->text(), QString());
            // The first render is made for the first active printer.
            QTRY_COMPARE(d.engine.pages->size(), 1);
            QCOMPARE(d.preview().selectedPrinterId(), std::optional<qint64>(1));
            // The template is for 58 mm, which has 32 columns by itself. A rule of 42 proves that
            // the render was asked for with the chosen printer and took its width.
            QCOMPARE(Desk::ruleLength(*d.preview().previewHtml()), 42);
            QCOMPARE(d.preview().shownBody(), QStringLiteral("view"));
        }
    }

    // A centre without a template: the first save creates it, the notice
    // goes, the preview is rendered; the next save updates the same one.
    void firstSaveCreatesThenUpdates() {
        Desk d;
        QVERIFY(d.up(tpvsim::Json::array()));
        d.open();
        QVERIFY(d.settled());
        d.save();
        QTRY_COMPARE(toastText(), QStringLiteral("Plantilla \"Ticket caja\" guardada"));
        QVERIFY(d.settled());
        // The server had no templates, so the one created by the save gets id 1. Its values are
        // those of the built-in example, copies included, which shows that the draft on screen was
        // what was sent.
        const tpvsim::Json created = d.serverTemplate(1);
        QVERIFY(created["header1"] == "Bar Ejemplo" && created["media"] == "thermal_80" && created["is_active"] == true);
        QVERIFY(created["copies"] == tpvsim::Json({{"ticket", 1}, {"receipt", 1}}));
        QCOMPARE(d.screen->activeTemplateId(), std::optional<qint64>(1));
        QVERIFY(!d.screen->findChild<QWidget*>(QStringLiteral("templatesNotice"))->isVisible());
        QCOMPARE(d.engine.pages->size(), 1);
        QVERIFY(d.engine.pages->first().contains(QStringLiteral("Bar Ejemplo")));
        QVERIFY(d.screen->findChild<VireoButton*>(QStringLiteral("previewPrint"))->isVisible());

        // The document type and the text are changed together and must both arrive with the next
        // save. The page count after them is read at once, within the 600 ms typing pause, so it
        // says nothing about what happens after the pause.
        d.chip("chip-document-receipt");
        d.type(d.screen->form()->header2(), QStringLiteral("Hasta pronto"));
        QCOMPARE(d.engine.pages->size(), 1);  // neither the type nor a text renders again
        d.save();
        // Waits for the server's copy and not for a toast: the name has not changed, so the toast
        // of this save would read the same as that of the first one.
        QVERIFY(QTest::qWaitFor([&] { return d.serverTemplate(1)["document_type"] == "receipt"; }, 5000));
        QVERIFY(d.settled());
        QVERIFY(d.serverTemplate(1)["header2"] == "Hasta pronto");
        // Id 2 would exist if the second save had created a template instead of updating the
        // first.
        QVERIFY(d.serverTemplate(2).is_null());
    }

    // A system template is copied by the server on update; the next save
    // goes to the copy.
    void updateOfASystemTemplateSwitchesToTheCopy() {
        // The only template has id 3, so the copy the server makes gets 4. A second copy would be
        // 5, which is why the test ends by checking that 5 does not exist.
        tpvsim::Json system = ticketTemplate(3, "Sistema");
        system["is_system"] = true;
        Desk d;
        QVERIFY(d.up(tpvsim::Json::array({system})));
        d.open();
        QVERIFY(d.settled());
        d.save();
        QVERIFY(d.settled());
        QTRY_VERIFY(!d.serverTemplate(4).is_null());
        QCOMPARE(d.screen->activeTemplateId(), std::optional<qint64>(4));
        d.type(d.screen->form()->footer1(), QStringLiteral("Copia"));
        d.save();
        QVERIFY(QTest::qWaitFor([&] { return d.serverTemplate(4)["footer1"] == "Copia"; }, 5000));
        QVERIFY(d.settled());
        QVERIFY(d.serverTemplate(5).is_null());
        // The text typed after the switch went to the copy; the system template must still be
        // without that line.
        QVERIFY(!d.serverTemplate(3).contains("footer1"));
    }

    // Saves that send nothing, or that the server refuses.
    void saveThatFails() {
        Desk d;
        QVERIFY(d.up(tpvsim::Json::array({ticketTemplate(5, "Barra")})));
        d.open();
        QVERIFY(d.settled());
        // The generation moves when the server's configuration changes. The same number after the
        // refused save shows that nothing was stored.
        const int generation = d.sim->generation();

        QLineEdit* name = d.screen->form()->nameEdit();
        name->selectAll();
        // Spaces only: the name has to be judged without its blanks, so a field that is not
        // literally empty still counts as missing.
        QTest::keyClicks(name, QStringLiteral("   "));
        d.save();
        auto* error = d.screen->findChild<QLabel*>(QStringLiteral("templateNameError"));
        QVERIFY(error->isVisible());
        QCOMPARE(error->text(), QStringLiteral("Este campo es obligatorio."));
        // Gives a request sent by mistake the time to arrive before the generation is compared;
        // comparing at once would pass even then.
        QTest::qWait(100);
        QCOMPARE(d.sim->generation(), generation);

        // Another computer changed the configuration: the server's message,
        // the configuration reloaded, the operator's values and id kept.
        name->selectAll();
        QTest::keyClicks(name, QStringLiteral("Barra nueva"));
        QVERIFY(error->isHidden());
        // Sends the printers back unchanged. The contents stay the same, but the generation moves
        // on, and that alone is enough for the screen's save to be refused.
        const int changed = d.sim->changeConfig({{"printers", d.sim->config()["printers"]}});
        d.save();
        QTRY_VERIFY(toastText().contains(QStringLiteral("configuración")));
        QVERIFY(d.settled());
        QTRY_COMPARE(d.session->state().config->generation, qint64(changed));
        QCOMPARE(name->text(), QStringLiteral("Barra nueva"));
        QCOMPARE(d.screen->activeTemplateId(), std::optional<qint64>(5));
        QVERIFY(d.serverTemplate(5)["name"] == "Barra");
        // The first save was refused and left Barra on the server. The reload has since brought
        // the current generation, so the same click now goes through without anything being typed
        // again.
        d.save();
        QVERIFY(QTest::qWaitFor([&] { return d.serverTemplate(5)["name"] == "Barra nueva"; }, 5000));
        QVERIFY(d.settled());
    }

    // The printer a render is made for, and what the width chips do.
    void renderFollowsThePrinterAndTheWidth() {
        Desk d;
        QVERIFY(d.up(tpvsim::Json::array({ticketTemplate(5, "Barra")})));
        d.open();
        QVERIFY(d.settled());
        QTRY_COMPARE(d.engine.pages->size(), 1);
        auto* choice = d.screen->findChild<QComboBox*>(QStringLiteral("previewPrinter"));
        QCOMPARE(choice->count(), 2);  // none and the one active printer
        QCOMPARE(choice->itemText(0), QStringLiteral("Ninguna (ancho de la plantilla)"));
        QCOMPARE(choice->currentText(), QStringLiteral("Caja"));

        // Without a printer the render falls back on the width of the template, 32 columns at 58
        // mm. The print button stays visible but cannot be pressed, as there is nowhere to send
        // the bytes.
        d.preview().choosePrinter(std::nullopt);
        QTRY_COMPARE(d.engine.pages->size(), 2);
        QCOMPARE(Desk::ruleLength(d.engine.pages->last()), 32);
        auto* print = d.screen->findChild<VireoButton*>(QStringLiteral("previewPrint"));
        QVERIFY(print->isVisible());
        QVERIFY(!print->isEnabled());

        // A width chip renders at once, with no typing pause. The page count goes up by one for
        // each choice, from 2 to 3 here, and the rule shrinks to the 28 columns of the 50 mm roll.
        d.chip("chip-media-50");
        QTRY_COMPARE(d.engine.pages->size(), 3);
        QCOMPARE(Desk::ruleLength(d.engine.pages->last()), 28);
        QVERIFY(d.screen->findChild<QLabel*>(QStringLiteral("previewBadge"))->text().endsWith(QStringLiteral("50 mm")));
    }

    // Renders that overlap: a late answer of an older render does not
    // replace the newer one, and loading ends with the newest.
    void overlappingRendersShowTheNewest_data() {
        QTest::addColumn<bool>("textPreview");
        QTest::newRow("the page") << false;
        QTest::newRow("the plain text") << true;
    }
    void overlappingRendersShowTheNewest() {
        QFETCH(bool, textPreview);
        Desk d;
        d.textPreview = textPreview;
        QVERIFY(d.up(tpvsim::Json::array({ticketTemplate(5, "Barra")})));
        d.open();
        QVERIFY(d.settled());
        QTRY_VERIFY(d.shownPage().contains(QStringLiteral("Casa Pepe")));
        tpvsim::Fault slow;
        slow.kind = tpvsim::Fault::Kind::delay;
        slow.delayMs = 800;
        // The delay is used up by one request. The first render after this point gets it and is
        // answered after 800 ms, the next one is answered normally, and so the answers come back
        // in the opposite order.
        slow.times = 1;
        d.sim->setFault("preview", slow);
        d.type(d.screen->form()->header1(), QStringLiteral("Primera"));
        d.chip("chip-media-58");  // the draft already holds 58: nothing happens
        d.chip("chip-media-80");  // slow answer
        // Lets the first request reach the server and take the delay before the second one is
        // sent. Without this pause the second could be the slow one and the test would prove
        // nothing.
        QTest::qWait(100);
        d.type(d.screen->form()->header1(), QStringLiteral("Segunda"));
        d.chip("chip-media-50");  // quick answer
        QTRY_VERIFY(d.preview().previewHtml()->contains(QStringLiteral("Segunda")));
        // The slow request is still open here. Loading has to follow the newest render only, or
        // the spinner would stay for an answer that will not be shown.
        QVERIFY(!d.preview().isLoading());
        QTest::qWait(1000);  // the slow one has been answered by now
        QVERIFY(d.preview().previewHtml()->contains(QStringLiteral("Segunda")));
        QVERIFY(d.shownPage().contains(QStringLiteral("Segunda")));
        QVERIFY(!d.preview().isLoading());
    }

    // A refused render shows the server's message and keeps the bytes.
    void refusedRenderKeepsThePrintButton() {
        Desk d;
        QVERIFY(d.up(tpvsim::Json::array({ticketTemplate(5, "Barra")})));
        d.open();
        QVERIFY(d.settled());
        QTRY_COMPARE(d.engine.pages->size(), 1);
        tpvsim::Fault refused;
        // The refusal comes from a render that follows a good one. The message goes into the box,
        // while the bytes of the first render are still held, and that is what keeps the print
        // button enabled.
        refused.status = 422;
        refused.code = "PREVIEW_FAILED";
        refused.message = "Plantilla ilegible.";
        refused.retryable = false;
        refused.times = 1;
        d.sim->setFault("preview", refused);
        d.chip("chip-media-80");
        QTRY_COMPARE(d.preview().shownBody(), QStringLiteral("No se pudo generar la vista previa: Plantilla ilegible."));
        auto* print = d.screen->findChild<VireoButton*>(QStringLiteral("previewPrint"));
        QVERIFY(print->isVisible() && print->isEnabled());
    }

    // Sending the rendered bytes to the chosen printer.
    void printPreview_data() {
        QTest::addColumn<tpvsim::VirtualPrinter::Mode>("mode");
        QTest::addColumn<bool>("textPreview");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("sent") << tpvsim::VirtualPrinter::Mode::normal << false
                              << QStringLiteral("Prueba enviada a Caja") << QStringLiteral("sent");
        QTest::newRow("refused") << tpvsim::VirtualPrinter::Mode::refuse << false
                                 << QStringLiteral("No se pudo confirmar el envío a Caja (failed)")
                                 << QStringLiteral("failed");
        QTest::newRow("sent, beside the plain text") << tpvsim::VirtualPrinter::Mode::normal << true
                                                     << QStringLiteral("Prueba enviada a Caja")
                                                     << QStringLiteral("sent");
    }
    void printPreview() {
        QFETCH(tpvsim::VirtualPrinter::Mode, mode);
        QFETCH(bool, textPreview);
        QFETCH(QString, toast);
        QFETCH(QString, outcome);
        Desk d;
        d.textPreview = textPreview;
        QVERIFY(d.up(tpvsim::Json::array({ticketTemplate(5, "Barra")})));
        d.open();
        QVERIFY(d.settled());
        QTRY_VERIFY(d.shownPage().contains(QStringLiteral("Casa Pepe")));
        // Set after the page has been rendered, so only the test print meets the printer's new
        // behaviour.
        d.printer.setMode(mode);
        d.screen->findChild<VireoButton*>(QStringLiteral("previewPrint"))->click();
        // Sending to a printer may take longer than the usual five seconds of the QTRY macros, so
        // this wait has its own limit.
        QTRY_COMPARE_WITH_TIMEOUT(toastText(), toast, 8000);
        QVERIFY(d.logLines().last().contains(
            QStringLiteral("TemplatesScreen: prueba de plantilla \"Barra\" enviada a \"Caja\": ") + outcome));
        // Straight to the printer: no job on the server.
        QVERIFY(d.sim->jobs().empty());
        // In the refusing mode there is no ticket to look at. When the print is sent there must be
        // exactly one connection, so the ticket goes out once, and its bytes must hold the
        // template's text.
        if (mode == tpvsim::VirtualPrinter::Mode::normal) {
            QTRY_COMPARE(d.printer.connections().size(), size_t(1));
            QVERIFY(d.printer.connections()[0].find("Casa Pepe") != std::string::npos);
        }
        // The screen must have given back its busy mark, after a failed print as much as after a
        // good one.
        QCOMPARE(d.busy.state(), 0);
    }

    // A change made on another computer, reloaded by this session in the
    // background while the operator edits: the save is against the
    // configuration the draft was made from, so it meets the conflict and
    // reverts nothing; saving again applies the operator's values.
    void aBackgroundReloadDoesNotLetASaveRevertIt() {
        Desk d;
        QVERIFY(d.up(tpvsim::Json::array({ticketTemplate(5, "Barra")})));
        d.open();
        QVERIFY(d.settled());
        d.type(d.screen->form()->footer1(), QStringLiteral("Vuelva pronto"));
        // Stands for the other computer: it takes the server's templates, changes a line the
        // operator has not touched, and stores them under a new generation. The session is then
        // made to reload, so it knows the new generation while the draft was still made from the
        // old one.
        tpvsim::Json theirs = d.sim->config()["templates"];
        theirs[0]["header1"] = "Casa Pepa";
        d.sim->changeConfig({{"templates", theirs}});
        test::await(d.session->reloadConfig());
        QCOMPARE(d.screen->form()->footer1()->text(), QStringLiteral("Vuelva pronto"));
        d.save();
        QTRY_COMPARE(toastText(), QStringLiteral("Otro equipo cambió la configuración. Se recargó — revisa y guarda de nuevo."));
        QVERIFY(d.settled());
        QVERIFY(d.serverTemplate(5)["header1"] == "Casa Pepa");
        // The refused save must have written nothing at all. Had it used the session's new
        // generation it would have been accepted, and the other computer's header would have been
        // replaced by the old one still in the draft.
        QVERIFY(!d.serverTemplate(5).contains("footer1"));
        QCOMPARE(d.screen->form()->footer1()->text(), QStringLiteral("Vuelva pronto"));
        d.save();
        // value() with a default is used because the key does not exist until the save has been
        // applied.
        QVERIFY(QTest::qWaitFor([&] { return d.serverTemplate(5).value("footer1", "") == "Vuelva pronto"; }, 5000));
        QVERIFY(d.settled());
    }

    // Hidden (another screen shown) the engine ends and the draft stays;
    // shown again the engine starts and draws the last render. A draft
    // edited while the server's template changed is dropped on showing,
    // with a word.
    void acrossNavigation() {
        Desk d;
        QVERIFY(d.up(tpvsim::Json::array({ticketTemplate(5, "Barra")})));
        d.open();
        QVERIFY(d.settled());
        QTRY_COMPARE(d.engine.pages->size(), 1);
        d.type(d.screen->form()->footer1(), QStringLiteral("Vuelva pronto"));
        d.screen->hide();
        // Compared without waiting: the engine has to be destroyed within hide() itself, and a new
        // one made within show(). The page is drawn later, so the page count that follows is
        // waited for.
        QCOMPARE(*d.engine.engines, 0);
        d.screen->show();
        QCOMPARE(*d.engine.engines, 1);
        QTRY_COMPARE(d.engine.pages->size(), 2);
        QCOMPARE(d.screen->form()->footer1()->text(), QStringLiteral("Vuelva pronto"));
        // The configuration has not changed while the screen was hidden, so the unsaved text is
        // kept and there is nothing to tell the operator.
        QCOMPARE(toastText(), QString());

        // The same trip again, but now the template changes while the screen is away. On showing,
        // the form takes the server's header and loses the footer typed earlier, and the toast
        // says so.
        d.screen->hide();
        tpvsim::Json theirs = d.sim->config()["templates"];
        theirs[0]["header1"] = "Casa Pepa";
        d.sim->changeConfig({{"templates", theirs}});
        test::await(d.session->reloadConfig());
        d.screen->show();
        QCOMPARE(toastText(), QStringLiteral("La configuración cambió en el TPV; se descartaron los cambios sin guardar."));
        QCOMPARE(d.screen->form()->header1()->text(), QStringLiteral("Casa Pepa"));
        QCOMPARE(d.screen->form()->footer1()->text(), QString());
        QVERIFY(d.settled());
    }

    // The screen goes (a new pairing drops the shell's screens) in the middle
    // of its slowest waits: what was under way ends without touching it (the
    // sanitizer build checks), and the server's side still completes.
    void goneInTheMiddle_data() {
        // Each row holds up one wait: the engine's start, the engine's drawing, a render, a save,
        // or a print. An empty action means that the initial load is itself the moment to
        // interrupt.
        QTest::addColumn<EngineScript>("engine");
        QTest::addColumn<QString>("slowEndpoint");  // held by the server double
        QTest::addColumn<QString>("action");
        EngineScript slowStart;
        slowStart.startDelay = 400ms;
        EngineScript slowDraw;
        slowDraw.drawDelay = 400ms;
        QTest::newRow("engine starting") << slowStart << QString() << QString();
        QTest::newRow("page drawing") << slowDraw << QString() << QString();
        QTest::newRow("render") << EngineScript{} << QStringLiteral("preview") << QStringLiteral("media");
        QTest::newRow("save") << EngineScript{} << QStringLiteral("templates") << QStringLiteral("save");
        QTest::newRow("test print") << EngineScript{} << QString() << QStringLiteral("print");
    }
    void goneInTheMiddle() {
        QFETCH(EngineScript, engine);
        QFETCH(QString, slowEndpoint);
        QFETCH(QString, action);
        Desk d;
        d.engine = engine;
        QVERIFY(d.up(tpvsim::Json::array({ticketTemplate(5, "Barra")})));
        d.open();
        // Rows with an action need a finished first render, since the print button and the chips
        // work from it. The engine rows must not wait here: settling first could let the very wait
        // they interrupt run out.
        if (!action.isEmpty()) {
            QVERIFY(d.settled());
            QTRY_VERIFY(d.preview().previewHtml().has_value());
        }
        if (!slowEndpoint.isEmpty()) {
            tpvsim::Fault delay;
            delay.kind = tpvsim::Fault::Kind::delay;
            delay.delayMs = 400;
            d.sim->setFault(slowEndpoint.toStdString(), delay);
        }
        if (action == QStringLiteral("media")) d.chip("chip-media-80");
        if (action == QStringLiteral("save")) {
            d.type(d.screen->form()->footer1(), QStringLiteral("Vuelva pronto"));
            d.save();
        }
        if (action == QStringLiteral("print")) {
            d.printer.setMode(tpvsim::VirtualPrinter::Mode::slow);
            d.screen->findChild<VireoButton*>(QStringLiteral("previewPrint"))->click();
        }
        QTest::qWait(100);
        // About 100 ms after the action, while the delay of 400 ms is still running. The Desk
        // stays, so the session, the server and the printer go on without the screen.
        d.screen.reset();
        QTRY_COMPARE(d.busy.state(), 0);
        // 100 ms before the reset and 600 ms now go well past the 400 ms delay, so whatever was
        // waiting has resumed by the time of the checks. The toast must be empty, since the screen
        // that would show it is gone.
        QTest::qWait(600);
        QCOMPARE(toastText(), QString());
        if (action == QStringLiteral("save")) {
            // Dropping the screen does not cancel the request: the server has the new footer, and
            // the save is logged exactly once.
            QVERIFY(d.serverTemplate(5)["footer1"] == "Vuelva pronto");
            QCOMPARE(d.logLines().filter(QStringLiteral("plantilla \"Barra\" guardada")).size(), 1);
        }
        if (action == QStringLiteral("print")) {
            // Its outcome is logged all the same.
            QCOMPARE(d.logLines().filter(QStringLiteral("prueba de plantilla \"Barra\" enviada a \"Caja\": sent")).size(), 1);
        }
        QCOMPARE(*d.engine.engines, 0);
    }

    // The preview follows the typing once it pauses; a test print pressed
    // right after typing prints the page of what is typed, not the last one
    // rendered.
    void thePreviewFollowsTypingAndPrintsWhatItShows() {
        Desk d;
        // Must come before open(), which hands the pause to the screen. It is short, so the test
        // does not wait long, and still longer than the check that follows the typing.
        d.typingPause = 150ms;
        QVERIFY(d.up(tpvsim::Json::array({ticketTemplate(5, "Barra")})));
        d.open();
        QVERIFY(d.settled());
        QTRY_COMPARE(d.engine.pages->size(), 1);
        d.type(d.screen->form()->footer1(), QStringLiteral("Vuelva pronto"));
        QCOMPARE(d.engine.pages->size(), 1);  // not at every key
        QTRY_VERIFY(d.shownPage().contains(QStringLiteral("Vuelva pronto")));
        QVERIFY(d.settled());

        // Pressed inside the 150 ms pause, when the last render still says Vuelva pronto. The
        // print has to render the new text first; the ticket received must hold the new footer and
        // must not hold the old one.
        d.type(d.screen->form()->footer1(), QStringLiteral("Hasta luego"));
        d.screen->findChild<VireoButton*>(QStringLiteral("previewPrint"))->click();
        QTRY_COMPARE_WITH_TIMEOUT(toastText(), QStringLiteral("Prueba enviada a Caja"), 8000);
        QTRY_COMPARE(d.printer.connections().size(), size_t(1));
        QVERIFY(d.printer.connections()[0].find("Hasta luego") != std::string::npos);
        QVERIFY(d.printer.connections()[0].find("Vuelva pronto") == std::string::npos);
        QVERIFY(d.shownPage().contains(QStringLiteral("Hasta luego")));
    }

    // The engine: slow to start, failing, or missing.
    void engineStates_data() {
        QTest::addColumn<EngineScript>("engine");
        QTest::addColumn<bool>("shown");  // the page, or the unavailable text
        EngineScript slow;
        // Longer than a render from the local server takes, so the page's HTML is ready before the
        // engine is. It has to be kept and drawn when the engine comes up.
        slow.startDelay = 600ms;
        QTest::newRow("ready after the first render") << slow << true;
        EngineScript failing;
        failing.failStart = true;
        QTest::newRow("fails to start") << failing << false;
        EngineScript missing;
        missing.controller = false;
        QTest::newRow("no engine on this computer") << missing << false;
    }
    void engineStates() {
        QFETCH(EngineScript, engine);
        QFETCH(bool, shown);
        Desk d;
        d.engine = engine;
        QVERIFY(d.up(tpvsim::Json::array({ticketTemplate(5, "Barra")})));
        d.open();
        QVERIFY(d.settled());
        QTRY_VERIFY(d.preview().previewHtml().has_value());
        if (shown) {
            // Read while the engine is still starting: the HTML is there, no page has been drawn
            // and the box shows its spinner. The page then arrives without another render being
            // asked for.
            QCOMPARE(d.engine.pages->size(), 0);
            QCOMPARE(d.preview().shownBody(), QStringLiteral("spinner"));
            QTRY_COMPARE(d.engine.pages->size(), 1);
            QVERIFY(d.engine.pages->first().contains(QStringLiteral("Casa Pepe")));
            QCOMPARE(d.preview().shownBody(), QStringLiteral("view"));
        } else {
            QTRY_COMPARE(d.preview().shownBody(),
                         QStringLiteral("Vista previa no disponible todavía en este dispositivo. Guardar la "
                                        "plantilla y probar la impresión sí funcionan."));
            QCOMPARE(d.engine.pages->size(), 0);
            // The rendered bytes still print.
            d.screen->findChild<VireoButton*>(QStringLiteral("previewPrint"))->click();
            QTRY_COMPARE(toastText(), QStringLiteral("Prueba enviada a Caja"));
        }
    }

    // A renderer that dies while drawing: the box says the preview is not
    // available, and the next render draws again.
    void drawThatFailsIsTriedAgain() {
        // The failure is set through the shared counter, so the engine made in open() sees it.
        // With 1, the first draw throws and the one after the width change succeeds.
        Desk d;
        *d.engine.failingDraws = 1;
        QVERIFY(d.up(tpvsim::Json::array({ticketTemplate(5, "Barra")})));
        d.open();
        QVERIFY(d.settled());
        QTRY_COMPARE(d.preview().shownBody(),
                     QStringLiteral("Vista previa no disponible todavía en este dispositivo. Guardar la "
                                    "plantilla y probar la impresión sí funcionan."));
        QCOMPARE(d.engine.pages->size(), 0);
        d.chip("chip-media-80");
        QTRY_COMPARE(d.engine.pages->size(), 1);
        QVERIFY(d.settled());
        QCOMPARE(d.preview().shownBody(), QStringLiteral("view"));
        // One failed draw must not mark the engine as unusable for good.
        QVERIFY(d.preview().isWebviewReady());
    }

    // Where no web engine exists: the server's plain text on a paper strip
    // as wide as the ticket's columns, with a note saying why.
    void plainTextPreview() {
        Desk d;
        d.textPreview = true;
        QVERIFY(d.up(tpvsim::Json::array({ticketTemplate(5, "Barra")})));
        d.open();
        QVERIFY(d.settled());
        auto* ticket = d.screen->findChild<TextTicketPreview*>();
        QVERIFY(ticket != nullptr);
        QTRY_COMPARE(d.preview().shownBody(), QStringLiteral("view"));
        QVERIFY(ticket->isVisible());
        auto* note = ticket->findChild<QLabel*>(QStringLiteral("textTicketNote"));
        QVERIFY(note->isVisible());
        QCOMPARE(note->text(),
                 QStringLiteral("Vista previa en texto: la vista completa necesita el visor web de Windows."));
        // Rendered for the printer: its 42 columns, the rule one whole line.
        QCOMPARE(ticket->columns(), 42);
        QCOMPARE(ticket->lines().first(), QStringLiteral("Casa Pepe"));
        QVERIFY(ticket->lines().contains(QString(42, QLatin1Char('-'))));
        auto* paper = ticket->findChild<QWidget*>(QStringLiteral("textTicketPaper"));
        // Width and font are taken before the printer is removed, as the values to compare with
        // afterwards.
        const int wide = paper->width();
        const QFont face = ticket->ticketFont();

        // For no printer, the 58 mm template's 32 columns: the paper is ten
        // characters narrower, the face the same.
        d.preview().choosePrinter(std::nullopt);
        QTRY_COMPARE(ticket->columns(), 32);
        QVERIFY(d.settled());
        QVERIFY(ticket->lines().contains(QString(32, QLatin1Char('-'))));
        QCOMPARE(ticket->ticketFont().pixelSize(), face.pixelSize());
        // 42 less 32 columns leaves ten, so the paper must shrink by the width of ten digits in
        // the ticket's font. Widget widths are whole pixels and font advances are not, hence the
        // tolerance of one pixel.
        const qreal tenColumns = QFontMetricsF(face).horizontalAdvance(QString(10, QLatin1Char('0')));
        QVERIFY2(qAbs(wide - paper->width() - tenColumns) <= 1.0,
                 qPrintable(QStringLiteral("%1 -> %2, ten columns %3").arg(wide).arg(paper->width()).arg(tenColumns)));
        QCOMPARE(d.preview().shownBody(), QStringLiteral("view"));
    }

    // The lines on the paper: the server's lines, wrapped at the ticket's
    // width (42 when the answer gives none), never cut.
    void plainTextLines_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<qint64>>("widthChars");
        QTest::addColumn<QStringList>("lines");
        const QString x50(50, QLatin1Char('x'));
        // 50 characters at 42 columns give a line of 42 and one of 8. A width of 0 has to end up
        // the same, not divide the text into lines of nothing.
        QTest::newRow("no width: 42") << x50 << std::optional<qint64>() << QStringList{x50.left(42), x50.mid(42)};
        QTest::newRow("a width no roll has: 42")
            << x50 << std::optional<qint64>(0) << QStringList{x50.left(42), x50.mid(42)};
        // A line that fills the width exactly must not leave an empty line after it, and the line
        // break at the end of the text must not add one either.
        QTest::newRow("exactly the width, then the final line break")
            << QStringLiteral("%1\nb\n").arg(QString(32, QLatin1Char('a'))) << std::optional<qint64>(32)
            << QStringList{QString(32, QLatin1Char('a')), QStringLiteral("b")};
        QTest::newRow("longer: wrapped at the width, mid-word")
            << QStringLiteral("1 x Tostada con tomate 2,80") << std::optional<qint64>(10)
            << QStringList{QStringLiteral("1 x Tostad"), QStringLiteral("a con toma"), QStringLiteral("te 2,80")};
        // The text has six code units but five columns, since the combining accent is drawn over
        // the letter before it. At four columns the first line therefore keeps the accent with its
        // letter, and only the s moves down.
        QTest::newRow("an accent typed apart takes no column")
            << QStringLiteral("Cafe\u0301s") << std::optional<qint64>(4)
            << QStringList{QStringLiteral("Cafe\u0301"), QStringLiteral("s")};
        // The blanks have to go before the wrapping. TOTAL with its three blanks is eight
        // characters, and at a width of six it would otherwise spill into a second line. The empty
        // line between is part of the ticket and stays.
        QTest::newRow("empty lines kept, line ends and trailing blanks dropped")
            << QStringLiteral("TOTAL   \r\n\r\n%1   \n").arg(QString(6, QLatin1Char('='))) << std::optional<qint64>(6)
            << QStringList{QStringLiteral("TOTAL"), QString(), QString(6, QLatin1Char('='))};
    }
    void plainTextLines() {
        QFETCH(QString, text);
        QFETCH(std::optional<qint64>, widthChars);
        QFETCH(QStringList, lines);
        // The widget is used alone, without a Desk: wrapping depends only on the text and the
        // width.
        TextTicketPreview ticket;
        ticket.setTicket(text, widthChars);
        QCOMPARE(ticket.lines(), lines);
    }

    // The note follows the language chosen while it is shown.
    void plainTextNoteInCatalan() {
        TextTicketPreview ticket;
        auto* note = ticket.findChild<QLabel*>(QStringLiteral("textTicketNote"));
        QCOMPARE(note->text(),
                 QStringLiteral("Vista previa en texto: la vista completa necesita el visor web de Windows."));
        // The note exists before the language changes, so its text has to be set again on the
        // living widget. A text read only in the constructor would stay in Spanish.
        test::Catalan catalan;
        QVERIFY(catalan.loaded());
        QTRY_COMPARE(note->text(),
                     QStringLiteral("Vista prèvia en text: la vista completa necessita el visor web de Windows."));
    }

    void boxHeight_data() {
        // No single ratio gives the three heights: 700 is 70 per cent of 1000, 360 is 60 per cent
        // of 600, and 900 is a little less than 70 per cent of 1300. A change to the formula has
        // to keep all three.
        QTest::addColumn<int>("window");
        QTest::addColumn<int>("box");
        QTest::newRow("1000") << 1000 << 700;
        QTest::newRow("600") << 600 << 360;
        QTest::newRow("1300") << 1300 << 900;
    }
    void boxHeight() {
        QFETCH(int, window);
        QFETCH(int, box);
        QCOMPARE(TemplatePreviewSection::previewBoxHeight(window), box);
    }

    void wrappedPage() {
        // Compared character by character, line breaks included, so any change to the wrapper's
        // markup or style has to be repeated here. The server's fragment goes in unchanged between
        // the body tags.
        QCOMPARE(TemplatePreviewSection::wrapPreviewHtml(QStringLiteral("<p>x</p>")),
                 QStringLiteral("<!doctype html>\n<html>\n<head><meta charset=\"utf-8\"></head>\n<body "
                                "style=\"margin:0;padding:20px;background:#f4f4f5;display:flex;justify-content:"
                                "center;\">\n<p>x</p>\n</body>\n</html>\n"));
    }

    // Compact below 720: the form above the preview; texts in Catalan.
    void compactInCatalan() {
        // Chosen before the screen is made, so this covers texts that are in Catalan from the
        // start; the test of the note covers a change while shown.
        test::Catalan catalan;
        QVERIFY(catalan.loaded());
        Desk d;
        QVERIFY(d.up(tpvsim::Json::array()));
        d.open({600, 800});
        QVERIFY(d.settled());
        QVERIFY(d.screen->isCompact());
        // Both positions are mapped to the screen, because y() alone is relative to each widget's
        // own parent and the two could not be compared.
        QVERIFY(d.screen->preview()->mapTo(d.screen.get(), QPoint()).y() >
                d.screen->form()->mapTo(d.screen.get(), QPoint()).y());
        QCOMPARE(d.screen->findChild<QLabel*>(QStringLiteral("templatesTitle"))->text(),
                 QStringLiteral("Plantilles de tiquet"));
        QCOMPARE(d.preview().shownBody(),
                 QStringLiteral("Desa la plantilla per veure la vista prèvia real, generada pel TPV."));
        // The example stays in Spanish.
        QCOMPARE(d.screen->form()->header2()->text(), QStringLiteral("Gracias por su visita"));
    }
};

// Provides main() with the application object that widgets need. The moc output is included after
// it because the test class, with its Q_OBJECT, is defined in a source file and not in a header.
QTEST_MAIN(TestTemplatesScreen)
#include "tst_templates_screen.moc"
