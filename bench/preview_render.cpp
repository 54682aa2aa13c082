// bench/preview: the template preview through its real renderer, as the
// templates screen uses it. Draws a typical ticket (about 40 lines in an
// 80 mm box) and prints: the first render including the renderer's start,
// the median of later renders (loadHtml to the image shown), the caller's
// resident memory before initialize, while the renderer lives and after
// dispose, and the renderer's own resident memory (with its helper
// processes). Exits non-zero when a render fails or shows the wrong text.
//
//   preview_render [--renders N] [--renderer PATH] [--size WxH] [--save PNG]
//   (default 20 renders, the built renderer, a 520 x 700 view, the preview
//   box of a 1100 x 720 window; --save keeps the view as shown)
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "features/templates/engine_preview_webview.h"
#include "support/await.h"

using namespace vireo;

namespace {

// Makes the whole page that loadHtml gets: a padded grey body with the ticket box centred across
// it.
QString wrapped(const QString& fragment) {
    return QStringLiteral("<!doctype html>\n<html>\n<head><meta charset=\"utf-8\"></head>\n"
                          "<body style=\"margin:0;padding:20px;background:#f4f4f5;display:flex;"
                          "justify-content:center;\">\n") +
           fragment + QStringLiteral("\n</body>\n</html>\n");
}

// A receipt as the server renders it: a fixed-width box of monospaced lines.
QString ticket(int number) {
    QString lines;
    // Adds one row with its texts at the two edges. Both are escaped, and one arg call fills both
    // markers in a single pass, so a %2 inside the left text would stay as it is.
    auto line = [&lines](const QString& left, const QString& right) {
        lines += QStringLiteral("<div style=\"display:flex;justify-content:space-between\"><span>%1</span>"
                                "<span>%2</span></div>")
                     .arg(left.toHtmlEscaped(), right.toHtmlEscaped());
    };
    lines += QStringLiteral("<div style=\"text-align:center;font-weight:bold;font-size:16px\">CAFETERIA VIREO</div>"
                            "<div style=\"text-align:center\">C/ Major 12, 08001 Barcelona</div>"
                            "<div style=\"text-align:center\">NIF B12345678</div><hr>");
    // main looks for this "Ticket N" in the shown text. The minutes wrap at 60 and keep two
    // digits: ticket 7 shows 12:07, ticket 75 shows 12:15.
    line(QStringLiteral("Ticket %1").arg(number), QStringLiteral("15/12/2026 12:%1").arg(number % 60, 2, 10, QChar(u'0')));
    line(QStringLiteral("Mesa 7"), QStringLiteral("Camarero: Anna"));
    lines += QStringLiteral("<hr>");
    double total = 0;
    // With the 28 products the receipt has 39 lines of text. The ticket number shifts the prices,
    // so consecutive pages differ: product 1 costs 1.10 + 0.35 * 7 = 3.55 on ticket 0 and 3.90 on
    // ticket 1. The price is the amount of the row; the quantity does not multiply it.
    for (int i = 1; i <= 28; ++i) {
        const double price = 1.10 + 0.35 * ((i * 7 + number) % 11);
        total += price;
        line(QStringLiteral("%1 x Producto de prueba %2").arg(1 + i % 3).arg(i), QString::number(price, 'f', 2));
    }
    lines += QStringLiteral("<hr>");
    // The prices include the 10 % tax, so the base is the total divided by 1.1: 110.00 splits into
    // 100.00 and 10.00.
    line(QStringLiteral("Base imponible"), QString::number(total / 1.1, 'f', 2));
    line(QStringLiteral("IVA 10%"), QString::number(total - total / 1.1, 'f', 2));
    lines += QStringLiteral("<div style=\"display:flex;justify-content:space-between;font-weight:bold;font-size:16px\">"
                            "<span>TOTAL</span><span>%1 EUR</span></div><hr>")
                 .arg(QString::number(total, 'f', 2));
    // Cash is always 5 above the total, which keeps the change below a fixed 5.00.
    line(QStringLiteral("Efectivo"), QString::number(total + 5, 'f', 2));
    line(QStringLiteral("Cambio"), QStringLiteral("5.00"));
    lines += QStringLiteral("<div style=\"text-align:center;margin-top:8px\">Gracias por su visita</div>");
    return QStringLiteral("<div style=\"width:80mm;box-sizing:border-box;padding:4mm;background:#fff;color:#000;"
                          "font:12px/1.35 'IBM Plex Mono',monospace\">%1</div>")
        .arg(lines);
}

// Resident memory of a process, in MB (0 when it is gone).
double residentMb(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) {
        return 0;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        // The line reads like "VmRSS:   10240 kB": the label is cut off, the padding trimmed and
        // the first word divided by 1024, which gives 10.0 MB. A process that has ended but is not
        // yet collected has no such line and counts as 0.
        if (line.startsWith("VmRSS:")) {
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
        }
    }
    return 0;
}

// The process and every process it started.
std::vector<qint64> processTree(qint64 root) {
    // Takes one snapshot of all parent links first, then walks it from the root.
    std::vector<std::pair<qint64, qint64>> parentOf;  // (child, parent)
    const QDir proc(QStringLiteral("/proc"));
    for (const QString& entry : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool numeric = false;
        const qint64 pid = entry.toLongLong(&numeric);
        QFile stat(proc.filePath(entry + QStringLiteral("/stat")));
        // Entries that are not numbers are no processes, and a process may end between the listing
        // and this open; both are skipped.
        if (numeric && stat.open(QIODevice::ReadOnly)) {
            const QByteArray line = stat.readAll();
            // The process name stands in parentheses and may itself hold spaces or a ')', so the
            // split starts after the last one. "42 (a b) S 17 ..." leaves "S 17 ...", where field
            // 1 is the parent, 17.
            const QList<QByteArray> rest = line.mid(line.lastIndexOf(')') + 2).split(' ');
            if (rest.size() > 1) {
                parentOf.emplace_back(pid, rest[1].toLongLong());
            }
        }
    }
    std::vector<qint64> tree{root};
    // The list grows while it is walked, so that children of children are found too. It goes by
    // index because push_back may move the elements and would invalidate an iterator.
    for (size_t i = 0; i < tree.size(); ++i) {
        for (const auto& [child, parent] : parentOf) {
            if (parent == tree[i]) {
                tree.push_back(child);
            }
        }
    }
    return tree;
}

double millisSince(const QElapsedTimer& timer) {
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

}  // namespace

int main(int argc, char* argv[]) {
    // Has to come before QApplication, which picks its platform plugin when it is constructed.
    // With offscreen the bench needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int renders = 20;
    QString renderer = QStringLiteral(VIREO_PREVIEW_RENDERER);
    QString savePath;
    QSize viewSize(520, 700);
    const QStringList args = QApplication::arguments();
    // Arguments are read in pairs of flag and value. An unknown flag is skipped together with its
    // value, and a last flag without a value is ignored.
    for (qsizetype i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QStringLiteral("--renders")) {
            // At least one render, since the median, minimum and maximum below need a list that is
            // not empty.
            renders = std::max(1, args[i + 1].toInt());
        } else if (args[i] == QStringLiteral("--renderer")) {
            renderer = args[i + 1];
        } else if (args[i] == QStringLiteral("--size")) {
            const QStringList parts = args[i + 1].split(u'x');
            // A size that does not split into exactly two parts at the 'x' leaves the default in
            // place.
            if (parts.size() == 2) {
                viewSize = QSize(parts[0].toInt(), parts[1].toInt());
            }
        } else if (args[i] == QStringLiteral("--save")) {
            savePath = args[i + 1];
        }
    }
    const qint64 self = QApplication::applicationPid();

    int status = 0;
    try {
        auto webview = std::make_unique<EnginePreviewWebview>(renderer);
        QWidget* view = webview->view();
        view->resize(viewSize);
        view->show();
        QApplication::processEvents();
        // Measured once the widget is shown, so that the memory of the window itself is not
        // charged to the renderer.
        const double before = residentMb(self);

        QElapsedTimer timer;
        timer.start();
        test::await(webview->initialize());
        test::await(webview->loadHtml(wrapped(ticket(0))));
        const double first = millisSince(timer);
        if (!webview->shownText().contains(QStringLiteral("Ticket 0"))) {
            std::fprintf(stderr, "the first render shows the wrong text\n");
            return 1;
        }

        std::vector<double> later;
        for (int i = 1; i <= renders; ++i) {
            // Built before the clock restarts, so the time holds only loadHtml.
            const QString page = wrapped(ticket(i));
            timer.restart();
            test::await(webview->loadHtml(page));
            later.push_back(millisSince(timer));
            // "Ticket 2" would also match "Ticket 20", but the page shown before has number i - 1,
            // which cannot begin with the digits of i. A view still showing the previous page is
            // therefore noticed.
            if (!webview->shownText().contains(QStringLiteral("Ticket %1").arg(i))) {
                std::fprintf(stderr, "render %d shows the wrong text\n", i);
                return 1;
            }
        }
        std::sort(later.begin(), later.end());
        // With an even number of renders this is the upper of the two middle values: index 10 of
        // 20. The sorted list also supplies the minimum and maximum printed below.
        const double median = later[later.size() / 2];

        const double live = residentMb(self);
        // Asked for while the renderer lives; the wait after dispose still needs the number to see
        // the process go.
        const qint64 rendererPid = webview->rendererProcessId();
        const double rendererOwn = residentMb(rendererPid);
        double rendererTree = 0;
        const std::vector<qint64> tree = processTree(rendererPid);
        for (const qint64 pid : tree) {
            // Memory shared between the processes is counted once for each of them, so the sum can
            // exceed what they really occupy together.
            rendererTree += residentMb(pid);
        }
        const QImage image = webview->shownImage();
        if (!savePath.isEmpty()) {
            // The view is captured before dispose, while it still shows the last ticket, and after
            // the memory readings, so that the capture does not add to them.
            view->grab().save(savePath);
        }

        timer.restart();
        webview->dispose();
        // Only the time the call itself blocks. The timer runs on, so goneMs below includes it.
        const double disposeMs = millisSince(timer);
        // The renderer ends behind the interface's back: how long until it is gone.
        while (QFile::exists(QStringLiteral("/proc/%1/status").arg(rendererPid)) && millisSince(timer) < 10000) {
            // Events keep running during the wait: an ended child keeps its /proc entry until its
            // parent collects it, which may depend on this loop. After 10 s the wait gives up, and
            // goneMs then shows about 10000.
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        const double goneMs = millisSince(timer);
        QApplication::processEvents();
        const double after = residentMb(self);

        std::printf("page: %d x %d device pixels (ratio %.1f)\n", image.width(), image.height(),
                    image.devicePixelRatio());
        std::printf("first render (renderer start included): %.0f ms\n", first);
        std::printf("later renders, median of %d: %.0f ms (min %.0f, max %.0f; target <= 300)\n", renders,
                    median, later.front(), later.back());
        std::printf("caller RSS before initialize: %.1f MB\n", before);
        std::printf("caller RSS while the renderer lives: %.1f MB\n", live);
        std::printf("caller RSS after dispose: %.1f MB (%+.1f MB; target <= +10)\n", after, after - before);
        std::printf("renderer RSS while live: %.1f MB (with its %zu helper processes: %.1f MB)\n", rendererOwn,
                    tree.size() - 1, rendererTree);
        std::printf("dispose (the interface waits): %.0f ms; renderer gone after %.0f ms\n", disposeMs, goneMs);
        // Status 2 means that the page was right but a target was missed, while 1 stands for a
        // failed or wrong render. The figures are already printed by then. A median of exactly 300
        // ms passes; growing from 80 to 92 MB does not.
        if (median > 300 || after - before > 10) {
            status = 2;
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "preview failed: %s\n", error.what());
        return 1;
    }
    return status;
}
