#pragma once

#include <cstdint>

namespace vireo {

// Whether the process at the other end of a connected local socket (a Unix
// socket, or on Windows a named pipe, given by its descriptor or handle) runs
// as this process's user. Pipe names are machine-wide on Windows: another
// user's program could create the agent's pipe first and read what a start
// sends it, so nothing is written before this holds.
bool peerIsThisUser(std::intptr_t descriptor);

}  // namespace vireo
