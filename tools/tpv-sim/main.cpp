// tpv-sim: a stand-in POS server for development, demos and tests.
//   tpv-sim --host 127.0.0.1 [--port 8443] [--fixture FILE]
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <iostream>
#include <string>

#include "tpv_sim.h"

namespace {

volatile std::sig_atomic_t g_stop = 0;
void onSignal(int) { g_stop = 1; }

}  // namespace

int main(int argc, char** argv) {
    std::string host = "127.0.0.1";
    int port = 8443;
    std::string fixture = TPV_SIM_DEFAULT_FIXTURE;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--host" && hasValue) {
            host = argv[++i];
        } else if (arg == "--port" && hasValue) {
            port = std::stoi(argv[++i]);
        } else if (arg == "--fixture" && hasValue) {
            fixture = argv[++i];
        } else {
            std::cerr << "uso: tpv-sim [--host DIRECCION] [--port PUERTO] [--fixture FICHERO]\n";
            return 2;
        }
    }
    try {
        tpvsim::TpvSim sim(tpvsim::TpvSim::loadFixture(fixture));
        if (!sim.start(host, port)) {
            std::cerr << "tpv-sim: no se pudo escuchar en " << host << ":" << port << "\n";
            return 1;
        }
        std::cout << "tpv-sim escuchando en http://" << host << ":" << port << std::endl;
        std::signal(SIGINT, onSignal);
        std::signal(SIGTERM, onSignal);
        while (g_stop == 0) pause();
        sim.stop();
    } catch (const std::exception& e) {
        std::cerr << "tpv-sim: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
