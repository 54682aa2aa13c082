#pragma once

namespace httplib {
class Server;
}  // namespace httplib

namespace tpvsim {

class VirtualPrinter;

// The virtual printer's admin interface, for demos and tests: what its
// status answers say. GET /admin/health reads it; POST /admin/health with
// {"state": "ready" | "near_end" | "paper_out" | "cover_open" | "error" |
// "silent"} sets it.
class VirtualPrinterAdmin final {
public:
    explicit VirtualPrinterAdmin(VirtualPrinter& printer);

    void install(httplib::Server& server);

private:
    VirtualPrinter& m_printer;
};

}  // namespace tpvsim
