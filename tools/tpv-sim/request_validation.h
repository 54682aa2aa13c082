#pragma once

#include <string>

#include "sim_json.h"

namespace tpvsim {

// Checks of request bodies, before anything is changed. Each returns what is
// wrong, as the server names it in its VALIDATION_ERROR message, or an empty
// string when the body is acceptable.
namespace validation {

std::string object(const Json& body);  // "cuerpo" when not a JSON object

std::string pair(const Json& body);
std::string poll(const Json& body);
std::string result(const Json& body);

std::string printer(const Json& body);
std::string printerTest(const Json& body);
std::string settings(const Json& body);
std::string printTemplate(const Json& body);
// The snapshot of a template preview; "printer_id", when given, is checked by
// previewPrinter once the template is known to exist.
std::string preview(const Json& body);
std::string previewPrinter(const Json& body);

// The admin interface.
std::string adminJob(const Json& body);
std::string adminFault(const Json& body);

}  // namespace validation
}  // namespace tpvsim
