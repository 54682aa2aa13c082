/*
 * Identifies the process behind a Unix socket by the uid the kernel reports for it. Both the agent
 * and its clients are turned into bytes by the same helper, so their users compare equal exactly
 * when the uids do.
 */
#include <sys/socket.h>
#include <unistd.h>

#include <QFile>

#include "core/platform/local_peer.h"

namespace vireo {
namespace {

std::vector<unsigned char> bytesOf(uid_t uid) {
    const auto* first = reinterpret_cast<const unsigned char*>(&uid);
    return {first, first + sizeof uid};
}

// None when the kernel call fails; callers then report a mismatch or no peer.
std::optional<uid_t> peerUid(int descriptor) {
#ifdef SO_PEERCRED
    ucred peer{};
    socklen_t size = sizeof peer;
    if (::getsockopt(descriptor, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0) return std::nullopt;
    return peer.uid;
#else
    uid_t uid = 0;
    gid_t gid = 0;
    if (::getpeereid(descriptor, &uid, &gid) != 0) return std::nullopt;
    return uid;
#endif
}

}  // namespace

bool peerIsThisUser(std::intptr_t descriptor) {
    const std::optional<uid_t> uid = peerUid(int(descriptor));
    return uid && *uid == ::geteuid();
}

// Integrity is 0 here and for clients below, so comparing levels refuses nobody on Unix.
LocalPeer thisProcessPeer() { return LocalPeer{bytesOf(::geteuid()), 0, false}; }

std::optional<LocalPeer> localClientOf(std::intptr_t descriptor) {
    // A Unix socket never reaches another computer.
    const std::optional<uid_t> uid = peerUid(int(descriptor));
    if (!uid) return std::nullopt;
    return LocalPeer{bytesOf(*uid), 0, false};
}

bool localChannelNameTaken(const QString&) { return false; }

bool keepFilePrivate(const QString& path) {
    // Sets the whole mode rather than adding to it: 0644 becomes 0600.
    return QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
}

}  // namespace vireo
