#pragma once

#include <chrono>
#include <cstdint>
#include <vector>

// Whether anything on the network answers on an address, before a unit is moved there.
namespace vel::site {

// How long the probe of a whole set of addresses waits for answers.
inline constexpr std::chrono::milliseconds kProbeTimeout{1000};

// What answered on one address. Nothing answering counts as free: a unit that is switched
// off, or a host that drops every packet, cannot be told apart from no host.
struct ProbeAnswer {
    int port = 0;      // a unit port that accepted or refused a connection; 0 for none
    bool echo = false; // an ICMP echo was answered
    [[nodiscard]] bool InUse() const { return port != 0 || echo; }
};

struct ProbeReport {
    std::vector<ProbeAnswer> answers; // one for each address asked, in its order
    // The echo could not be sent (no permission, say): only TCP was asked.
    bool echoUnavailable = false;
};

// Asks the network about a set of addresses at once.
class AddressProbe {
public:
    virtual ~AddressProbe() = default;
    [[nodiscard]] virtual ProbeReport Probe(const std::vector<std::uint32_t>& addresses) = 0;
};

// The probe from this workstation: a TCP connect to the unit ports 65480 and 80 (connected or
// refused means a host is there) and an ICMP echo where the system lets a program without
// privileges send one. Every address and port is asked at once; the whole probe takes at most
// `timeout`, whatever the number of addresses.
class NetworkAddressProbe final : public AddressProbe {
public:
    explicit NetworkAddressProbe(std::chrono::milliseconds timeout = kProbeTimeout)
        : m_timeout(timeout)
    {
    }
    [[nodiscard]] ProbeReport Probe(const std::vector<std::uint32_t>& addresses) override;

private:
    std::chrono::milliseconds m_timeout;
};

} // namespace vel::site
