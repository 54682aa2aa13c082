#include <windows.h>

#include <sddl.h>

#include <memory>
#include <vector>

#include "core/platform/local_peer.h"

namespace vireo {
namespace {

struct HandleCloser {
    void operator()(HANDLE handle) const { ::CloseHandle(handle); }
};
using Handle = std::unique_ptr<void, HandleCloser>;

// One piece of a token's information, or nothing.
std::vector<BYTE> tokenInformation(HANDLE token, TOKEN_INFORMATION_CLASS what) {
    DWORD size = 0;
    ::GetTokenInformation(token, what, nullptr, 0, &size);
    if (size == 0) return {};
    std::vector<BYTE> buffer(size);
    if (!::GetTokenInformation(token, what, buffer.data(), size, &size)) return {};
    return buffer;
}

std::vector<unsigned char> sidBytes(PSID sid) {
    if (sid == nullptr || !::IsValidSid(sid)) return {};
    const auto* first = static_cast<const unsigned char*>(sid);
    return {first, first + ::GetLengthSid(sid)};
}

// Who a process runs as: the token's user and the RID of its mandatory
// label (low, medium, high, system). A token without a label (systems
// before Vista) counts as medium, as Windows treats it.
std::optional<LocalPeer> peerOf(HANDLE process) {
    HANDLE raw = nullptr;
    if (!::OpenProcessToken(process, TOKEN_QUERY, &raw)) return std::nullopt;
    const Handle token(raw);
    const std::vector<BYTE> user = tokenInformation(token.get(), TokenUser);
    if (user.empty()) return std::nullopt;
    LocalPeer peer;
    peer.user = sidBytes(reinterpret_cast<const TOKEN_USER*>(user.data())->User.Sid);
    if (peer.user.empty()) return std::nullopt;
    peer.integrity = SECURITY_MANDATORY_MEDIUM_RID;
    const std::vector<BYTE> label = tokenInformation(token.get(), TokenIntegrityLevel);
    if (!label.empty()) {
        const PSID sid = reinterpret_cast<const TOKEN_MANDATORY_LABEL*>(label.data())->Label.Sid;
        if (::IsValidSid(sid) && *::GetSidSubAuthorityCount(sid) > 0) {
            peer.integrity = *::GetSidSubAuthority(sid, DWORD(*::GetSidSubAuthorityCount(sid) - 1));
        }
    }
    return peer;
}

// Wine has no network redirector for pipes, and leaves the call that tells
// a remote client unimplemented (calling it ends the process).
bool underWine() {
    static const bool wine = [] {
        const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
        return ntdll != nullptr && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
    }();
    return wine;
}

// The client's computer name is known only for a client that came over the
// network; for a local one the call fails (ERROR_PIPE_LOCAL).
bool cameFromAnotherComputer(HANDLE pipe) {
    if (underWine()) return false;
    wchar_t computer[MAX_COMPUTERNAME_LENGTH + 64] = {};
    return ::GetNamedPipeClientComputerNameW(pipe, computer, ULONG(sizeof computer)) != FALSE;
}

std::wstring pipePath(const QString& name) { return L"\\\\.\\pipe\\" + name.toStdWString(); }

}  // namespace

bool peerIsThisUser(std::intptr_t descriptor) {
    ULONG serverPid = 0;
    if (!::GetNamedPipeServerProcessId(reinterpret_cast<HANDLE>(descriptor), &serverPid)) return false;
    const Handle server(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, serverPid));
    if (!server) return false;
    const std::optional<LocalPeer> theirs = peerOf(server.get());
    const std::optional<LocalPeer> ours = peerOf(::GetCurrentProcess());
    return theirs && ours && theirs->user == ours->user;
}

LocalPeer thisProcessPeer() { return peerOf(::GetCurrentProcess()).value_or(LocalPeer{}); }

std::optional<LocalPeer> localClientOf(std::intptr_t descriptor) {
    const auto pipe = reinterpret_cast<HANDLE>(descriptor);
    // Before the process id: for a client on another computer it names a
    // process there, not one here.
    if (cameFromAnotherComputer(pipe)) return LocalPeer{{0}, 0, true};
    ULONG clientPid = 0;
    if (!::GetNamedPipeClientProcessId(pipe, &clientPid) || clientPid == 0) return std::nullopt;
    const Handle client(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, clientPid));
    if (!client) return std::nullopt;
    return peerOf(client.get());
}

bool localChannelNameTaken(const QString& name) {
    // Without waiting: a pipe of that name with no free instance still
    // exists (the error is then a time-out, not "not found").
    const std::wstring path = pipePath(name);
    if (::WaitNamedPipeW(path.c_str(), 1)) return true;
    return ::GetLastError() != ERROR_FILE_NOT_FOUND;
}

bool keepFilePrivate(const QString& path) {
    const std::optional<LocalPeer> self = peerOf(::GetCurrentProcess());
    if (!self) return false;
    LPWSTR sidText = nullptr;
    if (!::ConvertSidToStringSidW(const_cast<unsigned char*>(self->user.data()), &sidText)) return false;
    // Protected (nothing inherited from the folder): full access for the
    // user alone.
    const std::wstring descriptorText = L"D:P(A;;FA;;;" + std::wstring(sidText) + L")";
    ::LocalFree(sidText);
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(descriptorText.c_str(), SDDL_REVISION_1,
                                                                &descriptor, nullptr)) {
        return false;
    }
    const std::wstring file = path.toStdWString();
    const BOOL set = ::SetFileSecurityW(file.c_str(), DACL_SECURITY_INFORMATION, descriptor);
    ::LocalFree(descriptor);
    return set != FALSE;
}

}  // namespace vireo
