#pragma once

namespace httplib {
class Server;
}  // namespace httplib

namespace tpvsim {

class VirtualPrinter;

// The virtual printer's admin interface, for demos, tests and benchmarks:
// what its status answers say and how it takes tickets. GET /admin/health
// reads the first; POST /admin/health with {"state": "ready" | "near_end" |
// "paper_out" | "cover_open" | "error" | "silent"} sets it. GET /admin/mode
// and POST /admin/mode with {"mode": "normal" | "refuse" | "stall" | "reset"
// | "slow"} do the same for the second, answering once the listener follows.
class VirtualPrinterAdmin final {
public:
    explicit VirtualPrinterAdmin(VirtualPrinter& printer);

    void install(httplib::Server& server);

private:
    VirtualPrinter& m_printer;
};

}  // namespace tpvsim
