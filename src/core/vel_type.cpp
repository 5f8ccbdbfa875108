#include "core/vel_type.h"

#include <array>

#include "core/parameter_catalogue.h"

namespace vel::core {

namespace {

struct KindSignature {
    std::string_view text;
    std::string_view marker;
};

// Tested in this order, a later hit overriding an earlier one: a status page that carries a
// terminal signature is a terminal unit even when the central one occurs too.
constexpr std::array<KindSignature, 4> kSignatures = {{
    {"ID 43", kMarkerCentral},
    {"ID 6", kMarkerTerminal},
    {"ID 14", kMarkerTerminal},
    {"ID 20", kMarkerTerminal},
}};

} // namespace

std::string ParseVelTypeFromStatus(std::string_view statusPage)
{
    std::string_view marker = kMarkerUnknown;
    for (const auto& signature : kSignatures) {
        if (statusPage.find(signature.text) != std::string_view::npos)
            marker = signature.marker;
    }
    return std::string(marker);
}

TVelType GetVelType(const SettingsList& settings)
{
    const std::string marker = settings.Value(catalogue::kVelType);
    if (marker == kMarkerCentral)
        return TVelType::velGL;
    if (marker == kMarkerTerminal)
        return TVelType::velTN;
    return TVelType::velUnknown;
}

} // namespace vel::core
