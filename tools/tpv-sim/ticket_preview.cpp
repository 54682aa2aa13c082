/*
 * Composes tickets as lists of escpos::TicketLine and has escpos::buildTicket turn them into the
 * printer's bytes. The preview derives its plain text, its HTML and its bytes from one list, so
 * the three show the same ticket. Amounts are aligned by padding a line to a column count, taken
 * from the printer or, without one, from the snapshot's media. Nothing is kept between calls.
 */
#include "ticket_preview.h"

#include <algorithm>
#include <sstream>
#include <vector>

#include "escpos.h"

namespace tpvsim::preview {
namespace {

std::string escapeHtml(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '&': out += "&amp;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

// Number of UTF-8 characters (for column alignment).
size_t width(const std::string& text) {
    // UTF-8 continuation bytes have the form 10xxxxxx and are skipped: "Café" is five bytes but
    // counts four, so accented lines still align.
    return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

// `left` and `right` on one line of `columns`, at least one space apart.
std::string spread(const std::string& left, const std::string& right, size_t columns) {
    // At 42 columns "TOTAL" (5) and "9,60 €" (6) leave 31 spaces. The comparison comes before the
    // subtraction because size_t would wrap when the texts are too wide; such a line gets one
    // space and runs past `columns`.
    const size_t used = width(left) + width(right);
    return left + std::string(used < columns ? columns - used : 1, ' ') + right;
}

size_t mediaColumns(const std::string& media) {
    if (media == "thermal_50") return 28;
    if (media == "thermal_58") return 32;
    return 48;
}

}  // namespace

Json renderTemplate(const Json& snapshot, const Json* printer) {
    const size_t columns = printer != nullptr ? static_cast<size_t>(printer->value("columns", 42))
                                              : mediaColumns(snapshot["media"].get<std::string>());
    const bool receipt = snapshot["document_type"] == "receipt";
    // A missing key or a non-string value reads as empty, and the header or footer line that uses
    // it is then left out.
    const auto text = [&](const char* key) {
        return snapshot.contains(key) && snapshot[key].is_string() ? snapshot[key].get<std::string>() : std::string();
    };

    std::vector<escpos::TicketLine> lines;
    if (!text("header1").empty()) lines.push_back({text("header1"), true, true});
    if (!text("header2").empty()) lines.push_back({text("header2"), false, true});
    lines.push_back({receipt ? "RECIBO DE PAGO" : "TICKET 0042  Mesa 5", false, true});
    lines.push_back({std::string(columns, '-')});
    lines.push_back({spread("2 x Café con leche", "3,60", columns)});
    lines.push_back({spread("1 x Tostada con tomate", "2,80", columns)});
    lines.push_back({spread("1 x Zumo de naranja", "3,20", columns)});
    lines.push_back({std::string(columns, '-')});
    lines.push_back({spread("TOTAL", "9,60 €", columns), true});
    if (receipt) lines.push_back({spread("Pagado con tarjeta", "9,60 €", columns)});
    if (!text("footer1").empty()) lines.push_back({text("footer1"), false, true});
    if (!text("footer2").empty()) lines.push_back({text("footer2"), false, true});

    std::string plain;
    std::string html = "<div class=\"ticket\" style=\"font-family:monospace;white-space:pre\">";
    for (const auto& line : lines) {
        plain += line.text + "\n";
        // Escaping comes before the tags are added, or the bold tag itself would be shown as text;
        // the plain text keeps the raw characters.
        std::string shown = escapeHtml(line.text);
        if (line.bold) shown = "<b>" + shown + "</b>";
        html += line.centered ? "<div style=\"text-align:center\">" + shown + "</div>" : "<div>" + shown + "</div>";
    }
    html += "</div>";
    const bool cut = printer == nullptr || printer->value("cut_enabled", true);
    const int feed = printer != nullptr ? printer->value("footer_blank_lines", 3) : 3;
    return {{"html", html},
            {"text", plain},
            {"bytes_b64", escpos::base64Encode(escpos::buildTicket(lines, cut, feed))},
            {"width_chars", columns}};
}

std::string printerTestPage(const Json& printer) {
    const size_t columns = static_cast<size_t>(printer.value("columns", 42));
    const std::string address = printer["host"].get<std::string>() + ":" + std::to_string(printer["port"].get<int>());
    return escpos::buildTicket({{"PRUEBA DE IMPRESIÓN", true, true},
                                {printer["name"].get<std::string>(), false, true},
                                {std::string(columns, '-')},
                                {spread("Ancho", std::to_string(columns) + " columnas", columns)},
                                {spread("Dirección", address, columns)},
                                {"Si lees esto, la impresora funciona.", false, true}},
                               printer.value("cut_enabled", true), 3);
}

std::string textTicket(const std::string& text) {
    std::vector<escpos::TicketLine> lines;
    std::stringstream in(text);
    // A blank line in the middle is kept, but a final newline adds no line: "a\n\nb\n" gives
    // three.
    for (std::string line; std::getline(in, line);) lines.push_back({line});
    return escpos::buildTicket(lines, true, 3);
}

}  // namespace tpvsim::preview
