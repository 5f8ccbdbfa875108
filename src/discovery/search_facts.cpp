/*
 * Collects, for the local IPv4 addresses of a search, the adapter, its network, whether that
 * network is public and whether the firewall lets discovery answers in. On Windows the adapters
 * are listed on the calling thread, then a detached thread asks the network list and firewall
 * services over COM. The two halves are joined by the adapter's GUID in upper case. Facts the
 * services do not give in time stay empty or Unknown. On other systems only the addresses are
 * filled in.
 */
#include "discovery/search_facts.h"

#include <string>
#include <vector>

#ifdef _WIN32
#include <netfw.h>
#include <netlistmgr.h>
#include <objbase.h>
#include <oleauto.h>

#include <array>
#include <chrono>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <thread>

#include "core/discovery_answer.h"
#include "core/firewall_verdict.h"
#endif
#include "discovery/local_addresses.h"

namespace vel::discovery {

#ifdef _WIN32
namespace {

using core::Fact;

// The services answer in milliseconds; a hung one must not hold up the search's result.
constexpr auto kAnswerBound = std::chrono::seconds(2);
// Far above any real machine's count; a broken enumerator cannot loop for ever.
constexpr int kMaxEntries = 100000;

// Each value is a single bit, so a mask of several profiles can be tested against them one by one.
constexpr std::array<long, 3> kProfiles = {NET_FW_PROFILE2_DOMAIN, NET_FW_PROFILE2_PRIVATE,
                                           NET_FW_PROFILE2_PUBLIC};

// Gives back the one reference that the creating call handed out. unique_ptr runs it only on a
// non-null pointer, so it needs no check.
struct ComRelease {
    void operator()(IUnknown* object) const { object->Release(); }
};
template <typename Interface> using ComRef = std::unique_ptr<Interface, ComRelease>;

// A BSTR points past a hidden length prefix, so it must go back through SysFreeString, not delete.
struct BstrFree {
    void operator()(wchar_t* text) const { SysFreeString(text); }
};
using Bstr = std::unique_ptr<wchar_t, BstrFree>;

std::string Utf8(const wchar_t* wide)
{
    if (wide == nullptr)
        return {};
    // The length -1 makes the count include the terminating zero: L"LAN" gives 4, an empty string
    // 1 and a failure 0. The last two both return an empty string.
    const int size = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1)
        return {};
    std::string text(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide, -1, text.data(), size, nullptr, nullptr);
    text.pop_back(); // the terminating zero
    return text;
}

// Both sides of the join by adapter id pass through here, because the map lookup is
// case-sensitive.
std::wstring Upper(std::wstring text)
{
    CharUpperBuffW(text.data(), static_cast<DWORD>(text.size()));
    return text;
}

// An adapter that is up, keyed as the network list knows it.
struct Adapter {
    std::wstring id; // "{GUID}" in upper case
    std::string name;
    std::vector<std::string> addresses;
};

std::vector<Adapter> AdaptersForNetworkList()
{
    std::vector<Adapter> adapters;
    for (UpAdapter& up : UpAdapters()) {
        Adapter adapter;
        // The name is "{GUID}" text in plain ASCII, so widening it char by char loses nothing.
        for (const char c : up.adapterName)
            adapter.id += static_cast<wchar_t>(c);
        adapter.id = Upper(std::move(adapter.id));
        adapter.name = Utf8(up.friendlyName.c_str());
        adapter.addresses = std::move(up.addresses);
        adapters.push_back(std::move(adapter));
    }
    return adapters;
}

struct Network {
    std::string name;
    NLM_NETWORK_CATEGORY category = NLM_NETWORK_CATEGORY_PUBLIC;
};

// What the COM services told; empty where they did not.
struct ServiceFacts {
    // Keyed by "{GUID}" in upper case, the same form as Adapter::id.
    std::map<std::wstring, Network> networksByAdapter;
    // Keyed by a single profile bit. A missing key means the answer is not known, which is not the
    // same as false.
    std::map<long, bool> inboundAllowedByProfile;
    // A bit mask, since several profiles can be in force at once when adapters sit on different
    // networks.
    std::optional<long> currentProfiles;
};

// Failing to reach the manager or its connections gives an empty map. A failure on one connection
// skips only that connection.
std::map<std::wstring, Network> NetworksByAdapter()
{
    std::map<std::wstring, Network> networks;
    INetworkListManager* rawManager = nullptr;
    if (FAILED(CoCreateInstance(__uuidof(NetworkListManager), nullptr, CLSCTX_ALL,
                                __uuidof(INetworkListManager),
                                reinterpret_cast<void**>(&rawManager))))
        return networks;
    const ComRef<INetworkListManager> manager(rawManager);
    IEnumNetworkConnections* rawConnections = nullptr;
    if (FAILED(manager->GetNetworkConnections(&rawConnections)) || rawConnections == nullptr)
        return networks;
    const ComRef<IEnumNetworkConnections> connections(rawConnections);
    for (int i = 0; i < kMaxEntries; ++i) {
        INetworkConnection* rawConnection = nullptr;
        ULONG fetched = 0;
        // The end of the list and an error both stop the walk here; the networks gathered so far
        // are kept.
        if (connections->Next(1, &rawConnection, &fetched) != S_OK || fetched != 1 ||
            rawConnection == nullptr)
            break;
        const ComRef<INetworkConnection> connection(rawConnection);
        GUID adapterId{};
        INetwork* rawNetwork = nullptr;
        if (FAILED(connection->GetAdapterId(&adapterId)) ||
            FAILED(connection->GetNetwork(&rawNetwork)) || rawNetwork == nullptr)
            continue;
        const ComRef<INetwork> network(rawNetwork);
        // A record that cannot name its network is not trusted for its category either: Wine's
        // list names none and calls every network Public. The operator needs the name anyway.
        Network known;
        BSTR rawName = nullptr;
        const HRESULT named = network->GetName(&rawName);
        // Takes ownership before the result is tested, so the string is freed on the continue path
        // too.
        const Bstr name(rawName);
        if (FAILED(named) || name == nullptr || FAILED(network->GetCategory(&known.category)))
            continue;
        known.name = Utf8(name.get());
        // The braced GUID takes 38 characters and a terminating zero, so 40 is enough.
        wchar_t id[40] = {};
        if (StringFromGUID2(adapterId, id, 40) > 0)
            networks[Upper(id)] = std::move(known);
    }
    return networks;
}

// This program's path, as a firewall rule names it.
std::wstring ProgramPath()
{
    std::wstring path(MAX_PATH, L'\0');
    for (int attempt = 0; attempt < 4; ++attempt) {
        const DWORD size =
            GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (size == 0)
            return {};
        // A size equal to the buffer's means the path was cut, so only a smaller one is accepted.
        // With MAX_PATH at 260 the tries use 260, 1040, 4160 and 16640 characters.
        if (size < path.size()) {
            path.resize(size);
            return path;
        }
        path.resize(path.size() * 4);
    }
    return {};
}

bool SamePath(const wchar_t* rulePath, const std::wstring& program)
{
    // A rule may name the program through variables such as %ProgramFiles%.
    wchar_t expanded[4 * MAX_PATH] = {};
    // The size counts the terminating zero and exceeds the buffer when the text did not fit. In
    // that case, as on failure, the rule's path is compared unexpanded.
    const DWORD size = ExpandEnvironmentStringsW(rulePath, expanded, 4 * MAX_PATH);
    const wchar_t* path = size > 0 && size <= 4 * MAX_PATH ? expanded : rulePath;
    return CompareStringOrdinal(path, -1, program.c_str(), -1, TRUE) == CSTR_EQUAL;
}

// Every rule of the policy as the verdict reads it; empty when any could not be read.
std::optional<std::vector<core::FirewallRule>> Rules(INetFwPolicy2& policy,
                                                     const std::wstring& program)
{
    INetFwRules* rawRules = nullptr;
    if (FAILED(policy.get_Rules(&rawRules)) || rawRules == nullptr)
        return std::nullopt;
    const ComRef<INetFwRules> rules(rawRules);
    IUnknown* rawEnumerator = nullptr;
    if (FAILED(rules->get__NewEnum(&rawEnumerator)) || rawEnumerator == nullptr)
        return std::nullopt;
    const ComRef<IUnknown> enumeratorObject(rawEnumerator);
    IEnumVARIANT* rawVariants = nullptr;
    if (FAILED(enumeratorObject->QueryInterface(IID_IEnumVARIANT,
                                                reinterpret_cast<void**>(&rawVariants))))
        return std::nullopt;
    const ComRef<IEnumVARIANT> variants(rawVariants);

    std::vector<core::FirewallRule> read;
    for (int i = 0; i < kMaxEntries; ++i) {
        VARIANT item;
        VariantInit(&item);
        ULONG fetched = 0;
        const HRESULT next = variants->Next(1, &item, &fetched);
        // The end of the enumeration is the only exit that returns the rules. An unreadable entry,
        // or no end within kMaxEntries, gives nullopt, because a partial list could lack the rule
        // that decides the verdict.
        if (next == S_FALSE || (next == S_OK && fetched == 0))
            return read;
        if (next != S_OK)
            return std::nullopt;
        INetFwRule* rawRule = nullptr;
        const bool isRule = item.vt == VT_DISPATCH && item.pdispVal != nullptr &&
                            SUCCEEDED(item.pdispVal->QueryInterface(
                                __uuidof(INetFwRule), reinterpret_cast<void**>(&rawRule)));
        // QueryInterface took a reference of its own, so the variant can be cleared before the
        // test and no exit below has to do it.
        VariantClear(&item);
        if (!isRule)
            return std::nullopt;
        const ComRef<INetFwRule> rule(rawRule);
        VARIANT_BOOL enabled = VARIANT_FALSE;
        NET_FW_RULE_DIRECTION direction = NET_FW_RULE_DIR_IN;
        NET_FW_ACTION action = NET_FW_ACTION_BLOCK;
        LONG protocol = 0;
        LONG profiles = 0;
        BSTR rawApplication = nullptr;
        BSTR rawService = nullptr;
        BSTR rawPorts = nullptr;
        // The chain stops at the first getter that fails; strings not yet asked for stay null.
        const bool ok =
            SUCCEEDED(rule->get_Enabled(&enabled)) && SUCCEEDED(rule->get_Direction(&direction)) &&
            SUCCEEDED(rule->get_Action(&action)) && SUCCEEDED(rule->get_Protocol(&protocol)) &&
            SUCCEEDED(rule->get_Profiles(&profiles)) &&
            SUCCEEDED(rule->get_ApplicationName(&rawApplication)) &&
            SUCCEEDED(rule->get_ServiceName(&rawService)) &&
            SUCCEEDED(rule->get_LocalPorts(&rawPorts));
        // The three strings are owned before ok is tested, so those already fetched are freed when
        // a later getter fails.
        const Bstr application(rawApplication);
        const Bstr service(rawService);
        const Bstr ports(rawPorts);
        if (!ok)
            return std::nullopt;
        const bool anyProgram = application == nullptr || application.get()[0] == L'\0';
        // A rule that names a service stays in the list but is marked as not for this program,
        // whatever path it gives.
        const bool anyService = service == nullptr || service.get()[0] == L'\0';
        read.push_back({
            .enabled = enabled != VARIANT_FALSE,
            .inbound = direction == NET_FW_RULE_DIR_IN,
            .allow = action == NET_FW_ACTION_ALLOW,
            .forThisProgram = anyService && (anyProgram || SamePath(application.get(), program)),
            .protocol = static_cast<int>(protocol),
            .localPorts = Utf8(ports.get()),
            .profiles = profiles,
        });
    }
    return std::nullopt;
}

// Each fact stands alone: a getter that fails for one profile leaves only that profile's key out,
// and the current profiles are kept even when the rules cannot be read.
void AskFirewall(ServiceFacts& facts)
{
    INetFwPolicy2* rawPolicy = nullptr;
    if (FAILED(CoCreateInstance(__uuidof(NetFwPolicy2), nullptr, CLSCTX_INPROC_SERVER,
                                __uuidof(INetFwPolicy2), reinterpret_cast<void**>(&rawPolicy))))
        return;
    const ComRef<INetFwPolicy2> policy(rawPolicy);
    long current = 0;
    if (SUCCEEDED(policy->get_CurrentProfileTypes(&current)))
        facts.currentProfiles = current;
    const std::optional<std::vector<core::FirewallRule>> rules = Rules(*policy, ProgramPath());
    for (const long bit : kProfiles) {
        const auto type = static_cast<NET_FW_PROFILE_TYPE2>(bit);
        VARIANT_BOOL enabled = VARIANT_TRUE;
        VARIANT_BOOL blockAll = VARIANT_FALSE;
        NET_FW_ACTION defaultAction = NET_FW_ACTION_BLOCK;
        if (FAILED(policy->get_FirewallEnabled(type, &enabled)))
            continue;
        // With the firewall off for this profile no rule applies, so the answer is known even
        // without the rules.
        if (enabled == VARIANT_FALSE) {
            facts.inboundAllowedByProfile[bit] = true;
            continue;
        }
        if (FAILED(policy->get_BlockAllInboundTraffic(type, &blockAll)) ||
            FAILED(policy->get_DefaultInboundAction(type, &defaultAction)))
            continue;
        const core::FirewallProfile profile{.enabled = true,
                                            .blockAllInbound = blockAll != VARIANT_FALSE,
                                            .defaultInboundAllowed =
                                                defaultAction == NET_FW_ACTION_ALLOW};
        // Without the rules an answer is given only when all inbound traffic is blocked, since
        // that setting overrides allow rules. Otherwise the key stays out, and InboundAllowed
        // turns that into Unknown.
        if (rules || profile.blockAllInbound)
            facts.inboundAllowedByProfile[bit] = core::InboundUdpAllowed(
                profile, bit, rules ? *rules : std::vector<core::FirewallRule>(),
                core::kDiscoveryPort);
    }
}

// Runs on a thread of its own, with COM set up there and released before it ends.
ServiceFacts AskServices()
{
    ServiceFacts facts;
    // Only a successful CoInitializeEx may be paired with CoUninitialize, so a failure returns
    // before reaching it.
    if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)))
        return facts;
    // Both calls release their COM references before they return, as they must before
    // CoUninitialize. Only plain values are left in facts.
    facts.networksByAdapter = NetworksByAdapter();
    AskFirewall(facts);
    CoUninitialize();
    return facts;
}

// The services' answers, or none when they did not come in time: the thread is left to end
// on its own, owning all it touches.
ServiceFacts AskServicesInTime()
{
    try {
        // The future of a packaged_task does not wait in its destructor, as one from std::async
        // would, so a time-out really returns at once. It must be taken before the task is moved
        // into the thread.
        std::packaged_task<ServiceFacts()> task(AskServices);
        std::future<ServiceFacts> answer = task.get_future();
        std::thread(std::move(task)).detach();
        if (answer.wait_for(kAnswerBound) != std::future_status::ready)
            return {};
        return answer.get();
    } catch (...) {
        // Reached when the thread cannot be started, or when AskServices threw and get rethrows it
        // here.
        return {};
    }
}

// The two enumerations number their values differently: private is 1 as a network category but 2
// as a profile bit, so a cast would not do. A value outside the three cases counts as public.
long ProfileOf(NLM_NETWORK_CATEGORY category)
{
    switch (category) {
    case NLM_NETWORK_CATEGORY_PRIVATE:
        return NET_FW_PROFILE2_PRIVATE;
    case NLM_NETWORK_CATEGORY_DOMAIN_AUTHENTICATED:
        return NET_FW_PROFILE2_DOMAIN;
    case NLM_NETWORK_CATEGORY_PUBLIC:
        break;
    }
    return NET_FW_PROFILE2_PUBLIC;
}

Fact AsFact(bool value)
{
    return value ? Fact::Yes : Fact::No;
}

// For the profiles given: the one answer they all have, else Unknown.
Fact InboundAllowed(const ServiceFacts& facts, long profiles)
{
    // Stays empty when the mask holds none of the three bits, which ends as Unknown. With private
    // and public both set, true for one and false for the other gives Unknown, and so does a
    // missing answer for either.
    std::optional<bool> common;
    for (const long bit : kProfiles) {
        if ((profiles & bit) == 0)
            continue;
        const auto known = facts.inboundAllowedByProfile.find(bit);
        if (known == facts.inboundAllowedByProfile.end() || (common && *common != known->second))
            return Fact::Unknown;
        common = known->second;
    }
    return common ? AsFact(*common) : Fact::Unknown;
}

} // namespace

// Gives one entry for each address: an adapter with two addresses appears twice with the same
// network facts, and one without an IPv4 address does not appear.
core::SearchFacts GatherSearchFacts()
{
    const std::vector<Adapter> adapters = AdaptersForNetworkList();
    core::SearchFacts facts;
    // With no adapter up there is nothing to describe, so the wait for the services is spared.
    if (adapters.empty())
        return facts;
    const ServiceFacts services = AskServicesInTime();
    for (const Adapter& adapter : adapters) {
        const auto network = services.networksByAdapter.find(adapter.id);
        const bool known = network != services.networksByAdapter.end();
        // Without the network's profile, the profiles in force stand for it.
        const long profiles = known                      ? ProfileOf(network->second.category)
                              : services.currentProfiles ? *services.currentProfiles
                                                         : 0;
        for (const std::string& address : adapter.addresses) {
            facts.interfaces.push_back({
                .address = address,
                .adapter = adapter.name,
                .network = known ? network->second.name : std::string(),
                .publicNetwork =
                    known ? AsFact(network->second.category == NLM_NETWORK_CATEGORY_PUBLIC)
                          : Fact::Unknown,
                .inboundAllowed = InboundAllowed(services, profiles),
            });
        }
    }
    return facts;
}
#else
core::SearchFacts GatherSearchFacts()
{
    core::SearchFacts facts;
    // When the interfaces cannot be listed the wildcard is the only entry, the loop does not run
    // and the result has no interfaces.
    const std::vector<std::string> addresses = GetLocalIPAddresses();
    // The first entry, the wildcard, is the system's choice among the others.
    for (std::size_t i = 1; i < addresses.size(); ++i) {
        // Only the address is set; the other fields keep their defaults, as neither a network list
        // nor a firewall is asked here.
        core::SearchedInterface searched;
        searched.address = addresses[i];
        facts.interfaces.push_back(std::move(searched));
    }
    return facts;
}
#endif

} // namespace vel::discovery
