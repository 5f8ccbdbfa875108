#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <stop_token>
#include <string>
#include <vector>

#include "core/discovery_answer.h"

namespace vel::site {

struct SearchOutcome {
    bool listening = true; // false when the discovery port could not be bound; nothing sent
    bool sent = true;      // false when the request could not be sent from any address
    int errorNumber = 0;   // the socket error when it was not sent
    std::string description;
    std::vector<core::TCEVELDevice> units; // every unit listed, in order of arrival
};

// One search as the discovery window's "Обновить" runs it: broadcasts the request and
// listens for `duration`. onUnit runs on the calling thread for each unit the first time its
// IP and MAC texts are seen, as the window lists it. A stop request ends the listening early.
SearchOutcome Search(std::chrono::seconds duration,
                     const std::function<void(const core::TCEVELDevice&)>& onUnit = {},
                     std::stop_token stop = {});

// The units a search listed, by address: what a plan's MAC check and its check of new addresses
// look up.
[[nodiscard]] std::map<std::string, std::vector<core::TCEVELDevice>>
UnitsByAddress(const std::vector<core::TCEVELDevice>& units);

// An address answered by more than one MAC, the MACs in order of arrival.
struct SharedAddress {
    std::string address;
    std::vector<std::string> macs;
};
[[nodiscard]] std::vector<SharedAddress>
SharedAddresses(const std::vector<core::TCEVELDevice>& units);

} // namespace vel::site
