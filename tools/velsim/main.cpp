// velsim: one or more simulated ВЕЛ-500 units, so that the configurator can be used and tested
// without hardware.
#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <deque>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "discovery/discovery_exchange.h"
#include "discovery/local_addresses.h"
#include "velconfig_version.h"
#include "velsim/discovery_responder.h"
#include "velsim/http_service.h"
#include "velsim/network_interfaces.h"
#include "velsim/options.h"
#include "velsim/post_log.h"
#include "velsim/unit_identity.h"
#include "velsim/unit_state.h"

namespace vel::velsim {
namespace {

// Every address of the lab namespace: the workstation's own list without its leading wildcard.
std::vector<std::string> LabAddresses()
{
    // The list must hold at least the wildcard, as erasing from an empty vector is undefined. If
    // nothing else is in it the result is empty, which Run reports.
    std::vector<std::string> addresses = discovery::GetLocalIPAddresses();
    addresses.erase(addresses.begin());
    return addresses;
}

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 64;

// Gives the bytes unchanged, line ends included. An empty file is a success with empty text.
bool ReadFile(const std::string& path, std::string& text)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return !file.bad();
}

// The first line of the file, without its line end.
bool ReadPassword(const std::string& path, std::string& password)
{
    std::string text;
    if (!ReadFile(path, text))
        return false;
    // "abc\r\nrest" is cut to "abc\r" and then to "abc". Without a line feed find gives npos and
    // the whole text is taken; an empty file gives an empty password.
    password = text.substr(0, text.find('\n'));
    if (password.ends_with('\r'))
        password.pop_back();
    return true;
}

// The kind's defaults, then the settings file, then each --set in order.
bool InitialSettings(const Options& options, core::SettingsList& settings, std::string& error)
{
    settings = DefaultSettings(options.kind);
    // Changes are gathered first and applied at the end, so a bad line in the file is reported
    // before any of its values reaches the settings.
    std::vector<Setting> changes;
    if (!options.settingsFile.empty()) {
        std::string text;
        if (!ReadFile(options.settingsFile, text)) {
            error = "cannot read the settings file " + options.settingsFile;
            return false;
        }
        int badLine = 0;
        if (!ParseSettingsText(text, changes, badLine)) {
            error = options.settingsFile + ":" + std::to_string(badLine) +
                    ": a line must read NAME=VALUE";
            return false;
        }
    }
    for (const auto& set : options.sets) {
        // Needs no check here: ApplyValueOption has already refused a --set without "=" or with an
        // empty name.
        const core::NameValue nv = core::SplitLine(set);
        changes.emplace_back(nv.name, nv.value);
    }
    for (const auto& [name, value] : changes)
        settings.SetValue(name, value);
    return true;
}

// Returns at the first of the given signals or at the time-out, if there is one. The signals must
// already be blocked in every thread; otherwise their default action would end the process before
// the wait could take them.
void WaitForEnd(const sigset_t& signals, std::optional<double> timeoutSeconds)
{
    using Clock = std::chrono::steady_clock;
    if (!timeoutSeconds) {
        int signal = 0;
        sigwait(&signals, &signal);
        return;
    }
    // The end is fixed once on the steady clock, so neither an interrupted wait nor a change of
    // the system time moves it.
    const auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                             std::chrono::duration<double>(*timeoutSeconds));
    for (;;) {
        const auto left = deadline - Clock::now();
        if (left <= Clock::duration::zero())
            return;
        // timespec wants whole seconds and a rest below one second: 2.5 s left becomes 2 and
        // 500000000.
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(left);
        const auto nanoseconds =
            std::chrono::duration_cast<std::chrono::nanoseconds>(left - seconds);
        const timespec wait = {static_cast<time_t>(seconds.count()),
                               static_cast<long>(nanoseconds.count())};
        // A negative result is a time-out or an interruption by some other signal; either way the
        // loop works out the time left again, and the check above ends it.
        if (sigtimedwait(&signals, nullptr, &wait) >= 0)
            return;
    }
}

// Gives a line such as "velsim: 2 terminal units, HTTP port 65480, discovery off".
std::string Summary(const Options& options, std::size_t units)
{
    std::ostringstream text;
    text << "velsim: " << units << " " << KindName(options.kind) << " unit"
         << (units == 1 ? "" : "s") << ", HTTP port";
    for (const int port : options.httpPorts)
        text << " " << port;
    text << ", discovery "
         << (options.discovery == DiscoveryMode::Broadcast ? "bcast"
             : options.discovery == DiscoveryMode::Unicast ? "ucast"
                                                           : "off");
    return text.str();
}

// Runs the simulator and gives the exit code. Files, namespace, addresses and faults are checked
// before the first socket is opened, and every socket is bound before any is served, so a failure
// ends the run without a half-started site.
int Run(const Options& options)
{
    std::string password;
    if (!ReadPassword(options.passwordFile, password)) {
        std::cerr << "velsim: cannot read the password file " << options.passwordFile << "\n";
        return kExitFailure;
    }
    core::SettingsList initial;
    std::string error;
    if (!InitialSettings(options, initial, error)) {
        std::cerr << "velsim: " << error << "\n";
        return kExitFailure;
    }
    if (options.allAddresses) {
        const std::string refusal = NotALabReason(InterfaceNames());
        if (!refusal.empty()) {
            std::cerr << "velsim: --all-addresses refused: " << refusal << "\n";
            return kExitFailure;
        }
    }
    const std::vector<std::string> addresses =
        options.allAddresses ? LabAddresses() : options.addresses;
    if (addresses.empty()) {
        std::cerr << "velsim: this network namespace has no IPv4 address outside 127.0.0.0/8\n";
        return kExitFailure;
    }
    // ParseOptions has made this check for --address; the addresses of --all-addresses are known
    // only now.
    for (const auto& entry : options.faults) {
        if (std::ranges::find(addresses, entry.first) == addresses.end()) {
            std::cerr << "velsim: --fault " << entry.first << " names no unit of this lab\n";
            return kExitFailure;
        }
    }
    // The routes in http keep references to these units. A deque does not move its elements when
    // it grows at the end, and being declared before http it is destroyed after it.
    std::deque<Unit> units;
    for (auto& identity : MakeIdentities(options, addresses))
        units.emplace_back(std::move(identity), initial);
    PostLog postLog;
    if (!postLog.Open(options.postLog)) {
        std::cerr << "velsim: cannot open the post log " << options.postLog << "\n";
        return kExitFailure;
    }

    // Only this thread takes the signals: block them before any other thread starts.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    // New threads inherit this mask. It has to be set before http.Bind, which already starts the
    // pool's threads, not merely before Start; a thread with the signals unblocked could receive
    // SIGTERM and end the process.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    // Stays empty when discovery is off. The responder cannot be copied, so emplace builds it in
    // place.
    std::optional<DiscoveryResponder> discovery;
    if (options.discovery != DiscoveryMode::Off) {
        discovery.emplace(units, options.discovery,
                          std::chrono::milliseconds(options.discoveryDelayMs));
        error = discovery->Bind();
    }
    HttpService http(options.kind, password, postLog);
    // Skipped after a discovery error, so that the first reason is the one reported.
    if (error.empty())
        error = http.Bind(units, options.httpPorts, options.faults);
    if (!error.empty()) {
        std::cerr << "velsim: " << error << "\n";
        return kExitFailure;
    }
    http.Start();
    if (discovery)
        discovery->Start();
    // Goes to stderr, which leaves the ready line alone on stdout.
    std::cerr << Summary(options, units.size()) << std::endl;
    // endl flushes: stdout into a pipe is buffered, and a script waiting for this line would
    // otherwise not see it while velsim runs.
    std::cout << "velsim: ready" << std::endl;

    WaitForEnd(signals, options.timeoutSeconds);
    if (discovery)
        discovery->Stop();
    http.Stop();
    return 0;
}

} // namespace
} // namespace vel::velsim

int main(int argc, char** argv)
{
    using namespace vel::velsim;
    // The views point into argv, which lasts as long as the process.
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    const ParseResult parsed = ParseOptions(args);
    if (parsed.help) {
        std::cout << Usage();
        return 0;
    }
    if (parsed.version) {
        std::cout << "velsim " VEL_VERSION "\n";
        return 0;
    }
    // Without help or version, missing options mean that error holds the reason.
    if (!parsed.options) {
        std::cerr << "velsim: " << parsed.error << "\n(velsim --help lists the options)\n";
        return kExitUsage;
    }
    return Run(*parsed.options);
}
