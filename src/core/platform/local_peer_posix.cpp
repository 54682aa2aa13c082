/*
 * Asks the kernel which user is at the other end of the socket and compares it with this process's
 * effective user; a failed query counts as a mismatch.
 */
#include <sys/socket.h>
#include <unistd.h>

#include "core/platform/local_peer.h"

namespace vireo {

bool peerIsThisUser(std::intptr_t descriptor) {
#ifdef SO_PEERCRED
    ucred peer{};
    socklen_t size = sizeof peer;
    if (::getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0) return false;
    return peer.uid == ::geteuid();
#else
    uid_t uid = 0;
    gid_t gid = 0;
    return ::getpeereid(int(descriptor), &uid, &gid) == 0 && uid == ::geteuid();
#endif
}

}  // namespace vireo
