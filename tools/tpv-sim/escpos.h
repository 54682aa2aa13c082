#pragma once

#include <string>
#include <vector>

namespace tpvsim {

// Plain-text tickets to ESC/POS bytes and back. The sim renders believable
// tickets with it, and the virtual printer shows what it received as text.
namespace escpos {

// UTF-8 text to code page 858 (the usual Western Europe table of thermal
// printers); characters without a place become "?".
std::string encodeCp858(const std::string& utf8);
std::string decodeCp858(const std::string& bytes);

// Printer bytes as readable UTF-8 text: commands are dropped, line feeds kept,
// a cut shows as a line of scissors and a drawer kick as "[cajón]".
std::string renderText(const std::string& bytes);

struct TicketLine {
    std::string text;
    bool bold = false;
    bool centered = false;
};

// Init, code page, the lines, feed and (optionally) a partial cut.
std::string buildTicket(const std::vector<TicketLine>& lines, bool cut, int feedLines);
std::string drawerKick();

std::string base64Encode(const std::string& bytes);
bool base64Decode(const std::string& text, std::string& out);

}  // namespace escpos
}  // namespace tpvsim
