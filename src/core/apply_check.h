#pragma once

#include <optional>

#include "vel_type.h"
#include "window_fields.h"

namespace vel::MainUnit {

// The address fields an apply list takes its addresses from.
enum class AddressField {
    NewIPAddress,
    NewMask,
    NewGW,
    NewDNS,
    StreamIPAddr,
    NewIPAddressGL,
    NewMaskGL,
    NewGWGL,
    StreamIPAddrGL,
};

// The first address field, in the window's order, that the write for this kind would take an
// address from and that holds none: a unit written with it could drop off the network. Gateway
// and DNS may be empty (they are written as zeros); a stream address may carry a port.
[[nodiscard]] std::optional<AddressField> FirstUnwritableAddress(TVelType kind,
                                                                 const WindowFields& fields);

} // namespace vel::MainUnit
