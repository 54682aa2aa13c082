// virtual-printer: a raw port-9100 printer on loopback, for demos and tests.
//   virtual-printer [--host 127.0.0.1] [--port 9100] [--dir DIR] [--mode normal|refuse|stall]
//   virtual-printer --render FILE     prints the ticket in FILE as readable text
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "escpos.h"
#include "virtual_printer.h"

namespace {

volatile std::sig_atomic_t g_stop = 0;
void onSignal(int) { g_stop = 1; }

}  // namespace

int main(int argc, char** argv) {
    std::string host = "127.0.0.1";
    int port = 9100;
    std::string dir = ".";
    std::string mode = "normal";
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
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
        } else {
            std::cerr << "uso: virtual-printer [--host DIRECCION] [--port PUERTO] [--dir DIRECTORIO]"
                         " [--mode normal|refuse|stall] | --render FICHERO\n";
            return 2;
        }
    }
    tpvsim::VirtualPrinter printer(dir);
    if (!printer.start(host, port)) {
        std::cerr << "virtual-printer: no se pudo escuchar en " << host << ":" << port << "\n";
        return 1;
    }
    printer.setMode(mode == "refuse" ? tpvsim::VirtualPrinter::Mode::refuse
                    : mode == "stall" ? tpvsim::VirtualPrinter::Mode::stall
                                      : tpvsim::VirtualPrinter::Mode::normal);
    std::cout << "virtual-printer: escuchando en " << host << ":" << printer.port() << ", tickets en " << dir
              << "/conn-NNNN.bin" << std::endl;
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    std::vector<bool> shown;
    while (g_stop == 0) {
        usleep(200000);
        const auto connections = printer.connections();
        const auto closed = printer.closed();
        shown.resize(closed.size(), false);
        // Each ticket is shown once, when its sender has finished, as the paper would read.
        for (size_t i = 0; i < closed.size(); ++i) {
            if (!closed[i] || shown[i]) continue;
            shown[i] = true;
            std::cout << "---- ticket " << i + 1 << " (" << connections[i].size() << " bytes) ----\n"
                      << tpvsim::escpos::renderText(connections[i]) << std::flush;
        }
    }
    printer.stop();
    return 0;
}
