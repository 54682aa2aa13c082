#pragma once

namespace vireo {

// What `vireo-agent` returns from a command given on its command line.
// Scripts, the installer and technicians tell outcomes apart by these
// numbers, so a number is never reused for another meaning; the README's
// table lists them.
enum class ExitCode : int {
    ok = 0,
    failure = 1,                 // anything not below (a file that cannot be written…)
    badArguments = 2,            // the command line could not be understood
    pairingRefused = 3,          // the server answered and did not accept the pairing
    serverUnreachable = 4,       // the server could not be reached or did not answer in time
    secureStoreUnavailable = 5,  // the system's secure store (the keyring) could not be reached
    notPaired = 6,               // the command needs a pairing and this computer has none
    alreadyPaired = 7,           // pairing asked for while paired: unpair first
    agentNotAnswering = 8,       // an agent holds the lock but did not answer on its socket
};

}  // namespace vireo
