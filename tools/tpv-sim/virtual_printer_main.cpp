// virtual-printer: a raw port-9100 printer on loopback, for demos and tests.
//   virtual-printer [--host 127.0.0.1] [--port 9100] [--dir DIR] [--mode normal|refuse|stall|reset|slow]
//                   [--health ready|near_end|paper_out|cover_open|error|silent] [--admin-port PORT]
//     --admin-port serves POST /admin/health {"state": …} and POST /admin/mode {"mode": …} on
//     the same host, to change the status answers and the way tickets are taken while it runs.
//   virtual-printer --render FILE     prints the ticket in FILE as readable text
#include <unistd.h>

#include <httplib.h>

#include <csignal>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

#include "escpos.h"
#include "virtual_printer.h"
#include "virtual_printer_admin.h"

namespace {

// A signal handler may do very little; writing a volatile sig_atomic_t is allowed, so it leaves
// all the stopping work to the main loop.
volatile std::sig_atomic_t g_stop = 0;
void onSignal(int) { g_stop = 1; }

}  // namespace

int main(int argc, char** argv) {
    std::string host = "127.0.0.1";
    int port = 9100;
    std::string dir = ".";
    std::string mode = "normal";
    std::string health = "ready";
    // Zero means no admin server: nothing is bound and no thread is started.
    int adminPort = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // An option given last without its value matches no branch below and ends in the usage
        // text with exit code 2.
        const bool hasValue = i + 1 < argc;
        // Rendering happens as soon as the option is met and ends the program, so later arguments
        // are not looked at and no port is opened.
        if (arg == "--render" && hasValue) {
            std::ifstream in(argv[++i], std::ios::binary);
            if (!in) {
                std::cerr << "virtual-printer: no se pudo abrir " << argv[i] << "\n";
                return 1;
            }
            std::stringstream bytes;
            bytes << in.rdbuf();
            std::cout << tpvsim::escpos::renderText(bytes.str());
            return 0;
        }
        if (arg == "--host" && hasValue) {
            host = argv[++i];
        } else if (arg == "--port" && hasValue) {
            port = std::stoi(argv[++i]);
        } else if (arg == "--dir" && hasValue) {
            dir = argv[++i];
        } else if (arg == "--mode" && hasValue) {
            mode = argv[++i];
        } else if (arg == "--health" && hasValue) {
            health = argv[++i];
        } else if (arg == "--admin-port" && hasValue) {
            adminPort = std::stoi(argv[++i]);
        } else {
            std::cerr << "uso: virtual-printer [--host DIRECCION] [--port PUERTO] [--dir DIRECTORIO]"
                         " [--mode normal|refuse|stall|reset|slow] [--health ESTADO] [--admin-port PUERTO]"
                         " | --render FICHERO\n";
            return 2;
        }
    }
    // Both names are checked before the printer exists, so a mistyped one exits with code 2 and
    // never opens a socket.
    const auto initialHealth = tpvsim::VirtualPrinter::healthFromName(health);
    if (!initialHealth) {
        std::cerr << "virtual-printer: estado desconocido: " << health << "\n";
        return 2;
    }
    const auto initialMode = tpvsim::VirtualPrinter::modeFromName(mode);
    if (!initialMode) {
        std::cerr << "virtual-printer: modo desconocido: " << mode << "\n";
        return 2;
    }
    tpvsim::VirtualPrinter printer(dir);
    // Set before start(), so the first client to connect already finds the chosen health.
    printer.setHealth(*initialHealth);
    if (!printer.start(host, port)) {
        std::cerr << "virtual-printer: no se pudo escuchar en " << host << ":" << port << "\n";
        return 1;
    }
    httplib::Server admin;
    tpvsim::VirtualPrinterAdmin adminRoutes(printer);
    adminRoutes.install(admin);
    std::thread adminThread;
    if (adminPort > 0) {
        // Binding on this thread lets a busy port be reported and end the program with code 1; the
        // new thread only has to serve requests.
        if (!admin.bind_to_port(host.c_str(), adminPort)) {
            std::cerr << "virtual-printer: no se pudo abrir la administración en " << host << ":" << adminPort << "\n";
            return 1;
        }
        adminThread = std::thread([&admin] { admin.listen_after_bind(); });
        std::cout << "virtual-printer: administración en http://" << host << ":" << adminPort << "/admin/health y /admin/mode"
                  << std::endl;
    }
    // The mode waits until start() has succeeded, unlike the health, because changing it involves
    // the running listener.
    printer.setMode(*initialMode);
    std::cout << "virtual-printer: escuchando en " << host << ":" << printer.port() << ", tickets en " << dir
              << "/conn-NNNN.bin" << std::endl;
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    std::vector<bool> shown;
    while (g_stop == 0) {
        usleep(200000);
        const auto connections = printer.connections();
        const auto closed = printer.closed();
        // New entries start as false and old ones keep their flags. If the second of two senders
        // finishes first, closed is {false, true} and ticket 2 is printed; once the first
        // finishes, a later pass prints ticket 1 alone.
        shown.resize(closed.size(), false);
        // Each ticket is shown once, when its sender has finished, as the paper would read.
        for (size_t i = 0; i < closed.size(); ++i) {
            if (!closed[i] || shown[i]) continue;
            shown[i] = true;
            std::cout << "---- ticket " << i + 1 << " (" << connections[i].size() << " bytes) ----\n"
                      << tpvsim::escpos::renderText(connections[i]) << std::flush;
        }
    }
    // The thread is joinable only when an admin port was given. stop() makes listen_after_bind()
    // return, and the join must come before the thread object is destroyed, or the program would
    // terminate. The printer is stopped last because admin handlers use it until then.
    if (adminThread.joinable()) {
        admin.stop();
        adminThread.join();
    }
    printer.stop();
    return 0;
}
