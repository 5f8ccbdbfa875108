#pragma once

#include "core/nothing_found_hint.h"

namespace vel::discovery {

// What the system tells of why a search may hear nothing: every local IPv4 address a request
// goes out from (as GetLocalIPAddresses lists them, without the wildcard) and, on Windows, the
// name and profile of the network each is connected to (Network List Manager) and whether
// Windows Firewall lets this program receive UDP on the discovery port in that profile. Sends
// nothing. A fact the system does not give within two seconds, or a call that fails, stays
// Unknown; elsewhere than on Windows only the addresses are known. Any thread may call it.
[[nodiscard]] core::SearchFacts GatherSearchFacts();

} // namespace vel::discovery
