#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace vireo {

// Reading a TCP connection straight from its descriptor. Qt's sockets report
// a connection reset by the peer as an ordinary close; the print bridge must
// tell them apart (only a client that closed its side on purpose has sent a
// whole document), and so must the printer writer (a printer that resets
// after taking a ticket has not printed it).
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
// A second descriptor for the same connection, so that it can still be read
// here once a Qt socket has closed its own; -1 when none can be made.
std::intptr_t tcpDuplicate(std::intptr_t descriptor);
// Ends this side's sending (the peer reads the end of the stream); the
// connection stays open for reading what the peer does next.
bool tcpShutdownWrite(std::intptr_t descriptor);
// Whether the connection holds an error not yet read (SO_ERROR): a reset
// that arrived before anything here looked. Reading it clears it.
bool tcpHasPendingError(std::intptr_t descriptor);
// The IPv4 address (host byte order) at the other end, or none.
std::optional<std::uint32_t> tcpPeerIPv4(std::intptr_t descriptor);

}  // namespace vireo
