#pragma once

#include <cstddef>
#include <cstdint>

namespace vireo {

// Reading an accepted TCP connection straight from its descriptor. Qt's
// sockets report a connection reset by the peer as an ordinary close; the
// print bridge must tell them apart, because only a client that closed its
// side on purpose has sent a whole document.
enum class TcpReceiveStatus {
    data,         // `size` bytes were placed in the buffer
    wouldBlock,   // nothing to read yet
    endOfStream,  // the peer closed its side normally
    failed,       // reset or any other error: what came before is not whole
};

struct TcpReceived {
    TcpReceiveStatus status = TcpReceiveStatus::wouldBlock;
    std::size_t size = 0;
};

// Makes reads on the descriptor return at once when nothing is waiting.
bool tcpMakeNonBlocking(std::intptr_t descriptor);
TcpReceived tcpReceive(std::intptr_t descriptor, char* buffer, std::size_t capacity);
void tcpCloseDescriptor(std::intptr_t descriptor);

}  // namespace vireo
