#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>

namespace vel::discovery {

// A send that failed on every entry of the local address list.
class DiscoverySendError : public std::runtime_error {
public:
    DiscoverySendError(int errorNumber, const std::string& description);
    [[nodiscard]] int ErrorNumber() const { return m_errorNumber; }
    [[nodiscard]] const std::string& Description() const { return m_description; }

private:
    int m_errorNumber;
    std::string m_description;
};

// Broadcasts the request to 255.255.255.255:30718 from every local address.
// Throws DiscoverySendError only when no entry could send.
void SendDiscoveryRequest(std::span<const std::uint8_t> request);

} // namespace vel::discovery
