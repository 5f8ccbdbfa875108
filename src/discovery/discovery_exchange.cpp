#include "discovery/discovery_exchange.h"

#include <optional>

#include <asio/io_context.hpp>
#include <asio/ip/udp.hpp>

#include "core/discovery_answer.h"
#include "discovery/local_addresses.h"

namespace vel::discovery {
namespace {

const asio::ip::udp::endpoint kBroadcastDestination(asio::ip::address_v4::broadcast(),
                                                    core::kDiscoveryPort);

// Sends the request once from one local address; gives the first failing step's error.
asio::error_code SendFrom(asio::io_context& io, const std::string& localAddress,
                          std::span<const std::uint8_t> request)
{
    using asio::ip::udp;
    asio::error_code error;
    const asio::ip::address_v4 local = asio::ip::make_address_v4(localAddress, error);
    if (error)
        return error;
    // The socket closes when it leaves this scope, whichever step failed.
    udp::socket socket(io);
    socket.open(udp::v4(), error);
    if (!error)
        socket.set_option(udp::socket::reuse_address(true), error);
    if (!error)
        socket.bind(udp::endpoint(local, 0), error);
    if (!error)
        socket.set_option(udp::socket::broadcast(true), error);
    if (!error)
        socket.send_to(asio::buffer(request.data(), request.size()), kBroadcastDestination, 0,
                       error);
    asio::error_code closeError;
    socket.close(closeError);
    return error;
}

} // namespace

DiscoverySendError::DiscoverySendError(int errorNumber, const std::string& description)
    : std::runtime_error("socket error " + std::to_string(errorNumber) + ": " + description),
      m_errorNumber(errorNumber), m_description(description)
{
}

void SendDiscoveryRequest(std::span<const std::uint8_t> request)
{
    asio::io_context io;
    // One address that cannot send (an adapter without a link, say) must not keep the
    // request from going out through the others; only a search that sent nothing fails.
    std::optional<asio::error_code> firstFailure;
    bool sentOnce = false;
    for (const std::string& localAddress : GetLocalIPAddresses()) {
        const asio::error_code error = SendFrom(io, localAddress, request);
        if (!error)
            sentOnce = true;
        else if (!firstFailure)
            firstFailure = error;
    }
    if (!sentOnce && firstFailure)
        throw DiscoverySendError(firstFailure->value(), firstFailure->message());
}

} // namespace vel::discovery
