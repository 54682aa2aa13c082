#include "core/platform/firewall.h"

#include <QCoreApplication>
#include <QDir>

// clang-format off
#include <windows.h>
#include <oleauto.h>
#include <shellapi.h>
// The firewall's class and interface ids are defined here: no import
// library of mingw holds them.
#include <initguid.h>
#include <netfw.h>
// clang-format on

#include <array>
#include <string>

#include "core/platform/com_ref.h"

namespace vireo {

namespace {

// COM on this thread for as long as one question lasts. The thread may have
// it already (in another mode): then it is used as it is.
class ComApartment final {
public:
    ComApartment()
        : m_result(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE)) {}
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;
    ~ComApartment() {
        if (SUCCEEDED(m_result)) CoUninitialize();
    }

private:
    HRESULT m_result;
};

// A string COM hands back, freed with it.
class ReturnedText final {
public:
    ReturnedText() = default;
    ReturnedText(const ReturnedText&) = delete;
    ReturnedText& operator=(const ReturnedText&) = delete;
    ~ReturnedText() { SysFreeString(m_text); }
    BSTR* put() {
        SysFreeString(m_text);
        m_text = nullptr;
        return &m_text;
    }
    QString text() const {
        if (m_text == nullptr) return {};
        return QString::fromWCharArray(m_text, int(SysStringLen(m_text)));
    }

private:
    BSTR m_text = nullptr;
};

// A string handed to COM.
class GivenText final {
public:
    explicit GivenText(const QString& text)
        : m_text(SysAllocStringLen(reinterpret_cast<const OLECHAR*>(text.utf16()),
                                   UINT(text.size()))) {}
    GivenText(const GivenText&) = delete;
    GivenText& operator=(const GivenText&) = delete;
    ~GivenText() { SysFreeString(m_text); }
    BSTR get() const { return m_text; }

private:
    BSTR m_text;
};

QString hresultText(HRESULT result) {
    return QStringLiteral("0x%1").arg(quint32(result), 8, 16, QLatin1Char('0'));
}

// Rules may name their program through variables ("%ProgramFiles%\…").
QString expanded(const QString& path) {
    if (!path.contains(QLatin1Char('%'))) return path;
    std::array<wchar_t, 32768> buffer{};
    const std::wstring source = path.toStdWString();
    const DWORD length =
        ExpandEnvironmentStringsW(source.c_str(), buffer.data(), DWORD(buffer.size()));
    if (length == 0 || length > buffer.size()) return path;
    return QString::fromWCharArray(buffer.data());
}

std::optional<FirewallRuleFacts> factsOf(INetFwRule* rule) {
    FirewallRuleFacts facts;
    VARIANT_BOOL enabled = VARIANT_FALSE;
    NET_FW_RULE_DIRECTION direction = NET_FW_RULE_DIR_IN;
    NET_FW_ACTION action = NET_FW_ACTION_ALLOW;
    LONG protocol = 0;
    LONG profiles = 0;
    // Without these a rule cannot be judged; it is left out.
    if (FAILED(rule->get_Enabled(&enabled)) || FAILED(rule->get_Direction(&direction)) ||
        FAILED(rule->get_Action(&action)) || FAILED(rule->get_Protocol(&protocol)) ||
        FAILED(rule->get_Profiles(&profiles))) {
        return std::nullopt;
    }
    facts.enabled = enabled != VARIANT_FALSE;
    facts.inbound = direction == NET_FW_RULE_DIR_IN;
    facts.allow = action == NET_FW_ACTION_ALLOW;
    facts.protocol = int(protocol);
    facts.profiles = std::uint32_t(profiles);
    ReturnedText ports;
    if (SUCCEEDED(rule->get_LocalPorts(ports.put()))) facts.localPorts = ports.text();
    ReturnedText application;
    if (SUCCEEDED(rule->get_ApplicationName(application.put())))
        facts.application = expanded(application.text());
    ReturnedText service;
    if (SUCCEEDED(rule->get_ServiceName(service.put()))) facts.service = service.text();
    return facts;
}

bool createPolicy(ComRef<INetFwPolicy2>& policy) {
    return SUCCEEDED(CoCreateInstance(CLSID_NetFwPolicy2, nullptr, CLSCTX_INPROC_SERVER,
                                      IID_INetFwPolicy2, reinterpret_cast<void**>(policy.put())));
}

// Calls `visit` with every rule of the firewall; false when they could not be listed.
template <typename Visit>
bool forEachRule(INetFwRules* rules, Visit&& visit) {
    ComRef<IUnknown> listing;
    if (FAILED(rules->get__NewEnum(listing.put())) || !listing) return false;
    ComRef<IEnumVARIANT> items;
    if (FAILED(listing->QueryInterface(IID_IEnumVARIANT, reinterpret_cast<void**>(items.put()))))
        return false;
    for (;;) {
        VARIANT item;
        VariantInit(&item);
        ULONG fetched = 0;
        if (items->Next(1, &item, &fetched) != S_OK || fetched == 0) break;
        ComRef<INetFwRule> rule;
        if (item.vt == VT_DISPATCH && item.pdispVal != nullptr &&
            SUCCEEDED(item.pdispVal->QueryInterface(IID_INetFwRule,
                                                    reinterpret_cast<void**>(rule.put())))) {
            visit(rule.get());
        }
        VariantClear(&item);
    }
    return true;
}

}  // namespace

bool firewallIsAskable() {
    return true;
}

QString firewallProgramPath() {
    std::array<wchar_t, 32768> buffer{};
    const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), DWORD(buffer.size()));
    if (length == 0 || length >= buffer.size())
        return QDir::toNativeSeparators(QCoreApplication::applicationFilePath());
    return QString::fromWCharArray(buffer.data(), int(length));
}

std::optional<FirewallFacts> readFirewall() {
    const ComApartment com;
    ComRef<INetFwPolicy2> policy;
    if (!createPolicy(policy)) return std::nullopt;
    long types = 0;
    if (FAILED(policy->get_CurrentProfileTypes(&types))) return std::nullopt;
    FirewallFacts facts;
    for (const std::uint32_t type : {kFirewallDomain, kFirewallPrivate, kFirewallPublic}) {
        if ((std::uint32_t(types) & type) == 0) continue;
        const auto profile = NET_FW_PROFILE_TYPE2(type);
        VARIANT_BOOL enabled = VARIANT_TRUE;
        VARIANT_BOOL blockAll = VARIANT_FALSE;
        NET_FW_ACTION action = NET_FW_ACTION_BLOCK;
        if (FAILED(policy->get_FirewallEnabled(profile, &enabled))) return std::nullopt;
        // Not every firewall answers these two; Windows' own defaults stand in.
        if (FAILED(policy->get_BlockAllInboundTraffic(profile, &blockAll)))
            blockAll = VARIANT_FALSE;
        if (FAILED(policy->get_DefaultInboundAction(profile, &action)))
            action = NET_FW_ACTION_BLOCK;
        facts.current.push_back(FirewallProfileFacts{type, enabled != VARIANT_FALSE,
                                                     blockAll != VARIANT_FALSE,
                                                     action == NET_FW_ACTION_ALLOW});
    }
    ComRef<INetFwRules> rules;
    if (FAILED(policy->get_Rules(rules.put())) || !rules) return std::nullopt;
    const bool listed = forEachRule(rules.get(), [&facts](INetFwRule* rule) {
        if (std::optional<FirewallRuleFacts> one = factsOf(rule))
            facts.rules.push_back(std::move(*one));
    });
    if (!listed) return std::nullopt;
    return facts;
}

QString applyFirewallAllow(int port) {
    const ComApartment com;
    ComRef<INetFwPolicy2> policy;
    if (!createPolicy(policy)) return QStringLiteral("el firewall de Windows no responde");
    ComRef<INetFwRules> rules;
    HRESULT result = policy->get_Rules(rules.put());
    if (FAILED(result) || !rules)
        return QStringLiteral("no se pudieron leer las reglas del firewall (%1)")
            .arg(hresultText(result));
    const QString program = firewallProgramPath();
    // The rules Windows made when the agent first listened and nobody
    // allowed it: a block wins over any allowing rule, so they are switched
    // off (not deleted: whoever looks at the firewall still sees them).
    QString failure;
    forEachRule(rules.get(), [&](INetFwRule* rule) {
        const std::optional<FirewallRuleFacts> facts = factsOf(rule);
        if (!facts || !facts->enabled || !facts->inbound || facts->allow) return;
        if (!firewallSameProgram(facts->application, program)) return;
        const HRESULT disabled = rule->put_Enabled(VARIANT_FALSE);
        if (FAILED(disabled) && failure.isEmpty()) {
            failure = QStringLiteral("no se pudo desactivar una regla que bloquea el agente (%1)")
                          .arg(hresultText(disabled));
        }
    });
    if (!failure.isEmpty()) return failure;

    const GivenText name(firewallRuleName(port));
    // Added again from scratch, so that a rule someone edited is what this says.
    for (int i = 0; i < 8; ++i) {
        ComRef<INetFwRule> existing;
        if (FAILED(rules->Item(name.get(), existing.put())) || !existing) break;
        if (FAILED(rules->Remove(name.get()))) break;
    }
    ComRef<INetFwRule> rule;
    result = CoCreateInstance(CLSID_NetFwRule, nullptr, CLSCTX_INPROC_SERVER, IID_INetFwRule,
                              reinterpret_cast<void**>(rule.put()));
    if (FAILED(result))
        return QStringLiteral("no se pudo crear la regla (%1)").arg(hresultText(result));
    const GivenText description(
        QStringLiteral("Deja que los equipos de la red local impriman en la impresora USB "
                       "que comparte el agente de impresión."));
    const GivenText application(program);
    const GivenText ports(QString::number(port));
    const GivenText remote(QStringLiteral("LocalSubnet"));
    const GivenText grouping(QStringLiteral("Vireo"));
    const HRESULT steps[] = {
        rule->put_Name(name.get()),
        rule->put_Description(description.get()),
        rule->put_ApplicationName(application.get()),
        rule->put_Protocol(NET_FW_IP_PROTOCOL_TCP),
        rule->put_LocalPorts(ports.get()),
        rule->put_RemoteAddresses(remote.get()),
        rule->put_Direction(NET_FW_RULE_DIR_IN),
        rule->put_Action(NET_FW_ACTION_ALLOW),
        rule->put_Profiles(LONG(kFirewallPrivate | kFirewallDomain)),
        rule->put_Grouping(grouping.get()),
        rule->put_Enabled(VARIANT_TRUE),
    };
    for (const HRESULT step : steps) {
        if (FAILED(step))
            return QStringLiteral("no se pudo preparar la regla (%1)").arg(hresultText(step));
    }
    result = rules->Add(rule.get());
    if (FAILED(result))
        return QStringLiteral("el firewall no aceptó la regla (%1)").arg(hresultText(result));
    // Read back: a firewall that takes a rule and keeps nothing must not be
    // told as one that allowed the port.
    ComRef<INetFwRule> added;
    if (FAILED(rules->Item(name.get(), added.put())) || !added) {
        return QStringLiteral("el firewall aceptó la regla pero no la guardó");
    }
    return {};
}

FirewallElevationFacts runFirewallAllowElevated(int port, std::uint32_t waitMs) {
    const ComApartment com;
    const std::wstring program = firewallProgramPath().toStdWString();
    // Only words of this program's own: nothing from outside reaches the
    // command line that runs elevated.
    const std::wstring parameters = QStringLiteral("--firewall-allow %1").arg(port).toStdWString();
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof(info);
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    // The window the operator just clicked in: Windows puts its consent
    // prompt in front of it rather than as a flashing button on the taskbar.
    info.hwnd = GetForegroundWindow();
    info.lpVerb = L"runas";
    info.lpFile = program.c_str();
    info.lpParameters = parameters.c_str();
    info.nShow = SW_HIDE;
    FirewallElevationFacts facts;
    if (!ShellExecuteExW(&info)) {
        facts.startError = GetLastError();
        return facts;
    }
    facts.started = info.hProcess != nullptr;
    if (info.hProcess == nullptr) return facts;
    DWORD code = 0;
    if (WaitForSingleObject(info.hProcess, DWORD(waitMs)) == WAIT_OBJECT_0 &&
        GetExitCodeProcess(info.hProcess, &code)) {
        facts.exitCode = std::uint32_t(code);
    }
    CloseHandle(info.hProcess);
    return facts;
}

}  // namespace vireo
