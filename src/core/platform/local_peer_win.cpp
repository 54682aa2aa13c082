/*
 * Compares the user SID of the pipe's server process with this process's own. The pipe gives the
 * server's process id, the opened process gives its token, and userOf copies the SID out of that
 * token. A step that fails ends in false.
 */
#include <windows.h>

#include <memory>
#include <vector>

#include "core/platform/local_peer.h"

namespace vireo {
namespace {

struct HandleCloser {
    void operator()(HANDLE handle) const { ::CloseHandle(handle); }
};
using Handle = std::unique_ptr<void, HandleCloser>;

// The user a process runs as (its token's user SID), or nothing.
std::vector<BYTE> userOf(HANDLE process) {
    HANDLE raw = nullptr;
    if (!::OpenProcessToken(process, TOKEN_QUERY, &raw)) return {};
    const Handle token(raw);
    DWORD size = 0;
    ::GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
    // The call above passes no buffer and is expected to fail, leaving the needed size here.
    if (size == 0) return {};
    std::vector<BYTE> buffer(size);
    if (!::GetTokenInformation(token.get(), TokenUser, buffer.data(), size, &size)) return {};
    const PSID sid = reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid;
    if (!::IsValidSid(sid)) return {};
    const BYTE* first = static_cast<const BYTE*>(sid);
    return {first, first + ::GetLengthSid(sid)};
}

}  // namespace

bool peerIsThisUser(std::intptr_t descriptor) {
    ULONG serverPid = 0;
    if (!::GetNamedPipeServerProcessId(reinterpret_cast<HANDLE>(descriptor), &serverPid)) return false;
    const Handle server(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, serverPid));
    if (!server) return false;
    const std::vector<BYTE> theirs = userOf(server.get());
    const std::vector<BYTE> ours = userOf(::GetCurrentProcess());
    // Two failed lookups would give equal empty vectors, which must not pass as a match.
    return !ours.empty() && theirs == ours;
}

}  // namespace vireo
