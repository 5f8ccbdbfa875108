#pragma once

#include <string>
#include <vector>

// Why a search that no unit answered may have heard nothing, in the operator's words.
namespace vel::core {

// What the system told; Unknown when it could not be asked or did not say.
enum class Fact { Unknown, Yes, No };

// One local IPv4 address the request went out from.
struct SearchedInterface {
    std::string address;                 // as 192.168.1.10
    std::string adapter;                 // the interface's name as the system shows it, or empty
    std::string network;                 // the name of the network it is connected to, or empty
    Fact publicNetwork = Fact::Unknown;  // the network has the Public profile
    Fact inboundAllowed = Fact::Unknown; // the firewall lets this program receive UDP there
};

struct SearchFacts {
    // None: no interface with an IPv4 address was up.
    std::vector<SearchedInterface> interfaces;
};

// One or two sentences for the operator: that no unit answered, and the likeliest cause the
// facts show with its remedy.
[[nodiscard]] std::string NothingFoundHint(const SearchFacts& facts);

} // namespace vel::core
