// The facts behind a search that nobody answered, gathered from the system this runs on: on
// Linux the local addresses alone, on Windows (or Wine, through the cross build's tests) also
// what the network list and the firewall tell. Nothing is sent.
#include <algorithm>
#include <chrono>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#ifdef _WIN32
#include <objbase.h>
#endif

#include "core/nothing_found_hint.h"
#include "discovery/local_addresses.h"
#include "discovery/search_facts.h"

namespace vel::discovery {
namespace {

using namespace std::chrono_literals;
using core::Fact;

// The services' two seconds, and room for a loaded machine.
constexpr auto kBound = 6s;

const char* FactName(Fact fact)
{
    switch (fact) {
    case Fact::Yes:
        return "yes";
    case Fact::No:
        return "no";
    case Fact::Unknown:
        break;
    }
    return "unknown";
}

TEST(GatherSearchFacts, ListsEveryAddressARequestGoesOutFromInTime)
{
    const auto begin = std::chrono::steady_clock::now();
    const core::SearchFacts facts = GatherSearchFacts();
    const auto took = std::chrono::steady_clock::now() - begin;
    EXPECT_LT(took, kBound);

    std::vector<std::string> addresses;
    for (const core::SearchedInterface& searched : facts.interfaces) {
        std::cout << "[ facts    ] " << searched.address << " adapter '" << searched.adapter
                  << "' network '" << searched.network << "' public "
                  << FactName(searched.publicNetwork) << ", inbound allowed "
                  << FactName(searched.inboundAllowed) << "\n";
        addresses.push_back(searched.address);
    }
    // The wildcard entry is no interface of its own.
    std::vector<std::string> local = GetLocalIPAddresses();
    ASSERT_FALSE(local.empty());
    EXPECT_EQ(local.front(), "0.0.0.0");
    local.erase(local.begin());
    std::ranges::sort(local);
    std::ranges::sort(addresses);
    EXPECT_EQ(addresses, local);
    std::cout << "[ hint     ] " << core::NothingFoundHint(facts) << "\n";
}

#ifndef _WIN32
TEST(GatherSearchFacts, KnowsNothingOfNetworkProfilesOrFirewallsOutsideWindows)
{
    for (const core::SearchedInterface& searched : GatherSearchFacts().interfaces) {
        EXPECT_EQ(searched.adapter, "");
        EXPECT_EQ(searched.network, "");
        EXPECT_EQ(searched.publicNetwork, Fact::Unknown);
        EXPECT_EQ(searched.inboundAllowed, Fact::Unknown);
    }
}
#else
// The window asks from threads whose COM apartment is already set, the GUI thread's among
// them; the gatherer must neither fail there nor take the caller's apartment away.
TEST(GatherSearchFacts, LeavesTheCallersComApartmentAsItWas)
{
    for (const DWORD model : {COINIT_APARTMENTTHREADED, COINIT_MULTITHREADED}) {
        std::thread caller([model] {
            ASSERT_EQ(CoInitializeEx(nullptr, model), S_OK);
            const std::size_t first = GatherSearchFacts().interfaces.size();
            EXPECT_EQ(GatherSearchFacts().interfaces.size(), first);
            // Still initialised as before: a second call only counts up.
            EXPECT_EQ(CoInitializeEx(nullptr, model), S_FALSE);
            CoUninitialize();
            CoUninitialize();
        });
        caller.join();
    }
}
#endif

} // namespace
} // namespace vel::discovery
