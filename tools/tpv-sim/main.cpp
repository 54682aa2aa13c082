// tpv-sim: a stand-in POS server for development, demos and tests.
//   tpv-sim [--host 127.0.0.1] [--port 8443] [--admin-port 8444] [--fixture FILE]
//           [--keep-alive SECONDS]   (idle keep-alive connections; 1 by default)
#include <unistd.h>

#include <csignal>
#include <iostream>
#include <string>

#include "tpv_sim.h"

namespace {

// A signal handler may write only a few kinds of object, and this type is one of them; volatile
// makes the main loop read it again each time.
volatile std::sig_atomic_t g_stop = 0;
void onSignal(int) { g_stop = 1; }

}  // namespace

// Exits with 2 for wrong usage, 1 when the simulator cannot load or listen, and 0 after a stop by
// signal.
int main(int argc, char** argv) {
    std::string host = "127.0.0.1";
    int port = 8443;
    int adminPort = 8444;
    std::string fixture = TPV_SIM_DEFAULT_FIXTURE;
    bool printCode = false;
    int keepAlive = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // An option given last without its value matches no branch and ends in the usage text.
        const bool hasValue = i + 1 < argc;
        if (arg == "--host" && hasValue) {
            host = argv[++i];
        } else if (arg == "--port" && hasValue) {
            port = std::stoi(argv[++i]);
        } else if (arg == "--admin-port" && hasValue) {
            adminPort = std::stoi(argv[++i]);
        } else if (arg == "--fixture" && hasValue) {
            fixture = argv[++i];
        } else if (arg == "--keep-alive" && hasValue) {
            keepAlive = std::stoi(argv[++i]);
        } else if (arg == "--pairing-code") {
            printCode = true;
        } else {
            std::cerr << "uso: tpv-sim [--host DIRECCION] [--port PUERTO] [--admin-port PUERTO] [--fixture FICHERO]"
                         " [--pairing-code] [--keep-alive SEGUNDOS]\n";
            return 2;
        }
    }
    try {
        // Inside the try, so that an exception from loading the fixture becomes a message and exit
        // code 1.
        tpvsim::TpvSim sim(tpvsim::TpvSim::loadFixture(fixture));
        sim.setKeepAliveTimeout(keepAlive);
        if (!sim.start(host, port, adminPort)) {
            std::cerr << "tpv-sim: no se pudo escuchar en " << host << ":" << port << " / " << adminPort << "\n";
            return 1;
        }
        // std::endl flushes at once, so a script reading the output through a pipe can wait for
        // this line to know that both ports are open.
        std::cout << "tpv-sim: API en http://" << host << ":" << port << "/api/v1, administración en http://" << host
                  << ":" << adminPort << "/admin" << std::endl;
        // Printed after the address line, so the code appears only once the server is listening.
        if (printCode) std::cout << "código de vinculación: " << sim.createPairingCode() << std::endl;
        // The handler only sets the flag; the signal also wakes pause(), the loop ends, and the
        // shutdown runs here in normal code instead of inside the handler.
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
