#pragma once

#include <string>

#include "sim_json.h"

namespace tpvsim {

// Believable tickets the server renders itself: a template's preview, the
// test page of a printer, and the plain-text tickets of the admin interface.
namespace preview {

// A template snapshot (already validated) filled with a sample order, at the
// printer's width when one is given, else at the width of the snapshot's
// media: {"html", "text", "bytes_b64", "width_chars"}.
Json renderTemplate(const Json& snapshot, const Json* printer);

// The ESC/POS bytes of a printer's test page.
std::string printerTestPage(const Json& printer);

// Each line of `text` as a ticket line, then a feed and a cut.
std::string textTicket(const std::string& text);

}  // namespace preview
}  // namespace tpvsim
