#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace vireo {

// Whether the process at the other end of a connected local socket (a Unix
// socket, or on Windows a named pipe, given by its descriptor or handle) runs
// as this process's user. Pipe names are machine-wide on Windows: another
// user's program could create the agent's pipe first and read what a start
// sends it, so nothing is written before this holds.
bool peerIsThisUser(std::intptr_t descriptor);

// Who a process on a local channel is: its account (the token's user SID on
// Windows, the uid on Unix, as bytes), its integrity level (the RID of the
// token's mandatory label on Windows; 0 where there is none) and whether it
// reached the channel from another computer.
struct LocalPeer {
    std::vector<unsigned char> user;
    std::uint32_t integrity = 0;
    bool remote = false;
    bool operator==(const LocalPeer&) const = default;
};

enum class LocalPeerVerdict {
    admitted,
    unknown,         // who it is could not be found out
    remote,          // it came over the network
    otherUser,       // another account of this computer
    lowerIntegrity,  // this user, but a process the system trusts less (a sandboxed one)
};

// Whether the agent (`agent`) serves a client: only its own user, from this
// computer, at an integrity level not below its own. A client whose identity
// could not be read is refused.
LocalPeerVerdict judgeLocalClient(const LocalPeer& agent, const std::optional<LocalPeer>& client);
// The verdict in words, for the log.
QString describe(LocalPeerVerdict verdict);

// This process.
LocalPeer thisProcessPeer();
// The process at the other end of a connection the server accepted, or none
// when it cannot be told.
std::optional<LocalPeer> localClientOf(std::intptr_t descriptor);

// Whether some process already serves a local channel of this name. On
// Windows a pipe name belongs to nobody: another account that created it
// first would get what this user's starts send, so the agent does not listen
// under a name that is taken. On Unix the name is a path in a private folder:
// never taken by someone else.
bool localChannelNameTaken(const QString& name);

// Makes a file the agent made readable and writable by this user alone (on
// Windows an access list of the user only, not inherited). False when it
// could not be done.
bool keepFilePrivate(const QString& path);

}  // namespace vireo
