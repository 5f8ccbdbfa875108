#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/settings_list.h"
#include "velsim/options.h"
#include "velsim/unit_identity.h"

namespace vel::velsim {

// The configuration page "uiadvanced.html": a form holding every parameter that the
// configurator reads, plus any other stored parameter except the write-only ones.
// Numbers are unquoted attribute values, texts quoted; the selection parameters are lists
// with their value selected and B277b7 is a radio group.
[[nodiscard]] std::string RenderConfigPage(UnitKind kind, const core::SettingsList& settings);

// The status page; its firmware line carries the kind signature.
[[nodiscard]] std::string RenderStatusPage(UnitKind kind, const UnitIdentity& identity,
                                           std::int64_t uptimeSeconds);

// The short page a unit answers a form post with.
[[nodiscard]] std::string RenderSetupAnswer(UnitKind kind);

// The pages sent with a 401 and a 404 answer.
[[nodiscard]] std::string RenderUnauthorized();
[[nodiscard]] std::string RenderNotFound();

// A value for a quoted attribute: '"', '&', '<', '>' and '^' become decimal references, so
// that the configurator's quoted-value pattern takes the whole value and decodes it back.
[[nodiscard]] std::string EscapeQuotedValue(std::string_view value);

} // namespace vel::velsim
