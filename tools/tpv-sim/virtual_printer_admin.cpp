/*
 * Turns four HTTP routes into reads and changes of one VirtualPrinter's health and mode. A POST
 * takes the name from the JSON body, looks it up, and only then touches the printer, so a name
 * that is not recognised leaves the state as it was. The answer repeats the name just set.
 */
#include "virtual_printer_admin.h"

#include <httplib.h>

#include "http_io.h"
#include "virtual_printer.h"

namespace tpvsim {

VirtualPrinterAdmin::VirtualPrinterAdmin(VirtualPrinter& printer) : m_printer(printer) {}

// The handlers capture this and run whenever a request comes in, so this object and the printer it
// refers to must outlive the server's last request.
void VirtualPrinterAdmin::install(httplib::Server& server) {
    server.Get("/admin/health", [this](const httplib::Request&, httplib::Response& res) {
        http::sendJson(res, 200, Json{{"state", VirtualPrinter::healthName(m_printer.health())}});
    });
    server.Post("/admin/health", [this](const httplib::Request& req, httplib::Response& res) {
        const Json body = http::bodyOf(req);
        // value() throws on JSON that is not an object, hence the test before it.
        const std::string name = body.is_object() ? body.value("state", std::string()) : std::string();
        const std::optional<VirtualPrinter::Health> health = VirtualPrinter::healthFromName(name);
        if (!health) {
            http::send(req, res, SimReply::invalid("state"));
            return;
        }
        m_printer.setHealth(*health);
        http::sendJson(res, 200, Json{{"state", VirtualPrinter::healthName(*health)}});
    });
    server.Get("/admin/mode", [this](const httplib::Request&, httplib::Response& res) {
        http::sendJson(res, 200, Json{{"mode", VirtualPrinter::modeName(m_printer.mode())}});
    });
    server.Post("/admin/mode", [this](const httplib::Request& req, httplib::Response& res) {
        const Json body = http::bodyOf(req);
        const std::string name = body.is_object() ? body.value("mode", std::string()) : std::string();
        const std::optional<VirtualPrinter::Mode> mode = VirtualPrinter::modeFromName(name);
        if (!mode) {
            http::send(req, res, SimReply::invalid("mode"));
            return;
        }
        m_printer.setMode(*mode);
        http::sendJson(res, 200, Json{{"mode", VirtualPrinter::modeName(*mode)}});
    });
}

}  // namespace tpvsim
