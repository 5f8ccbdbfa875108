#pragma once

#include <string>

#include "core/parameter_catalogue.h"

// The values of the main window's editable fields, without widgets: what the fill writes
// and the apply list reads. Texts are byte strings as read from a unit or typed.
namespace vel::core {

// A drop-down list without a selected item.
inline constexpr int kNoSelection = -1;

// Entries of StreamTypeEdit (catalogue::kStreamTypes).
enum StreamTypeIndex : int {
    kStreamTypeUnicast = 0,
    kStreamTypeMulticast = 1,
    kStreamTypeRequest = 2,
    kStreamTypeHttp = 3,
};

// Entries of StreamConnTypeGLEdit (catalogue::kConnectionTypes).
enum ConnTypeIndex : int {
    kConnTypeRequest = 0,
    kConnTypeUnicast = 1,
    kConnTypeMulticast = 2,
};

// VELSettingsGBox, the terminal unit's box.
struct TerminalFields {
    bool sonicIp = false;           // SonicIPCheckBox
    bool isIpAddressStatic = false; // IpAddressStaticRadio checked, else IpAddressDhcpRadio
    std::string newIPAddress;       // NewIPAddressEdit
    std::string newMask;            // NewMaskEdit
    std::string newGW;              // NewGWEdit
    std::string newDNS;             // NewDNSEdit
    std::string dhcpName;           // DHCPNameEdit
    std::string snmpLocation;       // SNMPLocEdit
    std::string volume = "75";      // VolumeEdit, as text
    int streamType = kNoSelection;  // StreamTypeEdit index
    std::string streamIPAddr;       // StreamIPAddrEdit

    friend bool operator==(const TerminalFields&, const TerminalFields&) = default;
};

// VELGLSettingsGBox, the central unit's box.
struct CentralFields {
    std::string newIPAddressGL;                          // NewIPAddressGLEdit
    std::string newMaskGL;                               // NewMaskGLEdit
    std::string newGWGL;                                 // NewGWGLEdit
    int streamConnType = kNoSelection;                   // StreamConnTypeGLEdit index
    std::string streamIPAddrGL;                          // StreamIPAddrGLEdit
    int streamBitrate = catalogue::kDefaultBitrateIndex; // StreamBitrateGLEdit index

    friend bool operator==(const CentralFields&, const CentralFields&) = default;
};

struct WindowFields {
    TerminalFields terminal;
    CentralFields central;

    friend bool operator==(const WindowFields&, const WindowFields&) = default;
};

} // namespace vel::core
