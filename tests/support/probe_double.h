#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "site/address_probe.h"

// An address probe that answers as a test tells it, and remembers what it was asked.
namespace vel::test {

class ProbeDouble final : public site::AddressProbe {
public:
    site::ProbeReport Probe(const std::vector<std::uint32_t>& addresses) override
    {
        asked.push_back(addresses);
        site::ProbeReport report;
        report.echoUnavailable = echoUnavailable;
        for (const std::uint32_t address : addresses) {
            const auto found = answers.find(address);
            report.answers.push_back(found == answers.end() ? site::ProbeAnswer{} : found->second);
        }
        return report;
    }

    std::map<std::uint32_t, site::ProbeAnswer> answers;
    bool echoUnavailable = false;
    std::vector<std::vector<std::uint32_t>> asked;
};

} // namespace vel::test
