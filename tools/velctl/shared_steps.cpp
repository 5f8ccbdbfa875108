/*
 * Carries out the steps that commands share: finding the device password, reading one unit,
 * parsing a duration and searching for units. Failures are worded on stderr here, so callers only
 * pass on an exit code or stop. ReadUnit builds on LoadPassword; SearchUnits hands PrintUnit to
 * the search as its callback when lines are wanted.
 */
#include "velctl/shared_steps.h"

#include <charconv>
#include <chrono>
#include <functional>
#include <utility>

#include "core/address_rules.h"
#include "core/byte_escaping.h"
#include "core/device_result.h"
#include "core/nothing_found_hint.h"
#include "device/read_out.h"
#include "discovery/search_facts.h"
#include "site/unit_search.h"
#include "velctl/output.h"
#include "velctl/password_file.h"

#ifdef VEL_HAVE_CREDENTIAL_STORE
#include "credentials/credential_store.h"
#endif

namespace vel::velctl {
namespace {

// A day is far beyond any search; the bound keeps the deadline arithmetic safe.
constexpr int kMaxSeconds = 86400;

// One line per unit, its five fields separated by tabs.
void PrintUnit(const core::TCEVELDevice& device)
{
    // Anyone on the segment can answer: every field is escaped, so a tab, line end or
    // terminal sequence in a datagram cannot forge a row or reach the terminal.
    using core::EscapeControlBytes;
    Print(EscapeControlBytes(device.IPAddress), '\t', EscapeControlBytes(device.MACAddress), '\t',
          EscapeControlBytes(device.TypeName), '\t', EscapeControlBytes(device.Version), '\t',
          EscapeControlBytes(device.DeviceName), '\n');
}

} // namespace

void PrintEchoUnavailable()
{
    PrintError("velctl: no ICMP echo can be sent from here without privileges; new addresses were "
               "probed by TCP alone\n");
}

// A named password file takes precedence, and its failure is final: the credential store is not
// tried as a fallback. password is assigned only on success.
bool LoadPassword(const GlobalOptions& options, std::string& password)
{
    if (!options.passwordFile.empty()) {
        PasswordFileRead file = ReadPasswordFile(options.passwordFile);
        if (!file.ok) {
            PrintError("velctl: no usable device password: ", file.problem, "\n");
            return false;
        }
        // Only a warning; the password is used all the same.
        if (file.readableByOthers)
            PrintError("velctl: warning: other users can read the password file ",
                       options.passwordFile, "; restrict it (chmod 600)\n");
        password = std::move(file.password);
        return true;
    }
#ifdef VEL_HAVE_CREDENTIAL_STORE
    const credentials::LoadResult stored = credentials::LoadDevicePassword();
    if (stored.status == credentials::StoreStatus::Ok && !stored.password.empty()) {
        password = stored.password;
        return true;
    }
    // Ok gets this far only with an empty stored password, which counts as none.
    switch (stored.status) {
    case credentials::StoreStatus::Ok:
        PrintError("velctl: no usable device password: the stored password is empty; set it in "
                   "the configurator (Ctrl+P) or give --password-file FILE\n");
        break;
    case credentials::StoreStatus::NotFound:
        PrintError("velctl: no device password is stored; set it in the configurator (Ctrl+P) or "
                   "give --password-file FILE\n");
        break;
    case credentials::StoreStatus::Unavailable:
        PrintError("velctl: the credential store is not available; give --password-file FILE\n");
        break;
    }
    return false;
#else
    PrintError("velctl: this build has no access to the stored password; give --password-file "
               "FILE\n");
    return false;
#endif
}

// On a failed read password is already filled while settings is still untouched, so callers must
// go by the returned code.
int ReadUnit(const GlobalOptions& options, std::string_view address, core::SettingsList& settings,
             std::string& password)
{
    // Checked before the password is looked up: a bad address needs nothing else.
    if (!core::IsValidIpAddress(address)) {
        PrintError(core::kMessageBadAddress, "\n");
        return kExitUsage;
    }
    if (!LoadPassword(options, password))
        return kExitNoPassword;
    device::ReadResult result = device::ReadVelSettings(address, password);
    if (result.code != core::DeviceResult::Ok) {
        PrintError(result.message, "\n");
        // The device result's number becomes the exit code, so those numbers and the kExit
        // constants share one range.
        return static_cast<int>(result.code);
    }
    settings = std::move(result.settings);
    return 0;
}

// from_chars skips no spaces and takes no plus sign. "60" gives 60; "60s" leaves stop before the
// end, "99999999999" sets error, and "0" and "86401" miss the range, so all four give nothing.
std::optional<int> ParseSeconds(std::string_view text)
{
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || stop != end || value < 1 || value > kMaxSeconds)
        return std::nullopt;
    return value;
}

// An empty optional means that no search took place; an empty list means that one ran and no unit
// answered. Callers must keep the two apart.
std::optional<std::vector<core::TCEVELDevice>> SearchUnits(int seconds, bool print,
                                                           std::stop_token stop)
{
    // The empty std::function is spelled out with its type so that both branches of the
    // conditional have a common type, to which PrintUnit converts.
    const site::SearchOutcome outcome =
        site::Search(std::chrono::seconds(seconds),
                     print ? PrintUnit : std::function<void(const core::TCEVELDevice&)>(), stop);
    // Without the port no answer can be heard: an empty list would be a lie.
    if (!outcome.listening) {
        PrintError("velctl: cannot listen for answers on UDP port ", core::kDiscoveryPort,
                   " (another program holds it); nothing was sent\n");
        return std::nullopt;
    }
    // Asked after listening, as the socket error is the one to report only when the port was
    // there.
    if (!outcome.sent) {
        PrintError("velctl: the discovery request could not be sent: socket error ",
                   outcome.errorNumber, ": ", outcome.description, "\n");
        return std::nullopt;
    }
    // A shared address is a warning and does not fail the search. With two MACs the line ends in
    // "is answered by MAC1, MAC2".
    for (const site::SharedAddress& shared : site::SharedAddresses(outcome.units)) {
        std::string macs;
        for (const std::string& mac : shared.macs)
            macs += (macs.empty() ? "" : ", ") + mac;
        PrintError("velctl: address ", shared.address, " is answered by ", macs, "\n");
    }
    // A search cut short by a signal heard nothing for another reason.
    if (outcome.units.empty() && !stop.stop_requested())
        PrintError("velctl: ", core::NothingFoundHint(discovery::GatherSearchFacts()), "\n");
    return outcome.units;
}

} // namespace vel::velctl
