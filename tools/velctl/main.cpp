// velctl: the configurator's read-out, write and search from the command line.
#include <array>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "velctl/commands.h"
#include "credentials/process_protection.h"
#include "velctl/password_file.h"
#include "velctl/utf8_arguments.h"

#ifdef VEL_HAVE_CREDENTIAL_STORE
#include <QCoreApplication>

#include "credentials/credential_store.h"
#endif

namespace vel::velctl {
namespace {

constexpr std::string_view kSynopsis =
    "Usage: velctl [--password-file FILE] COMMAND ... (velctl --help lists the commands)\n";

constexpr std::string_view kIntro =
    R"(Usage: velctl [--password-file FILE] COMMAND ...

Reads, writes and finds ВЕЛ-500 units over the network, as the configurator window does,
and inventories and configures whole sites of them.

Global options (before the command):
  --password-file FILE  the device password is the first line of FILE (without its line end).
                        FILE must be a regular file of at most 4096 bytes whose first line
                        is not empty; a file other users can read is used with a warning.
                        Without it the password stored by the configurator is used.
  --help                this text

Values from a unit or from a discovery answer are printed with every byte below 0x20,
the byte 0x7F and the backslash written as \xHH (two lowercase hex digits), so no value
can add a line or reach the terminal as a control sequence; all other bytes (UTF-8 or
Windows-1251 names) are printed as they are. apply --from FILE reads the same escapes back.

Exit 65 for every command that needs the device password when there is no usable one.

)";

constexpr std::array kCommands = {&kReadCommand, &kApplyCommand, &kDiscoverCommand,
                                  &kInventoryCommand, &kPlanCommand};

// The whole help: the introduction, then every command's usage.
std::string Usage()
{
    std::string usage(kIntro);
    usage += "Commands:\n";
    for (const Command* command : kCommands) {
        usage += command == kCommands.front() ? "  " : "\n  ";
        for (const char c : command->usage) {
            usage += c;
            if (c == '\n')
                usage += "  ";
        }
        usage += "\n";
    }
    return usage;
}

} // namespace

std::optional<int> HelpOrUsageError(ParseOutcome outcome, const Command& command)
{
    switch (outcome) {
    case ParseOutcome::Ok:
        return std::nullopt;
    case ParseOutcome::Help:
        std::cout << "Usage: velctl [--password-file FILE] " << command.usage << "\n";
        return kExitOk;
    case ParseOutcome::Bad:
        break;
    }
    const std::string_view synopsis = command.usage.substr(0, command.usage.find('\n'));
    std::cerr << "Usage: velctl " << synopsis << "\n(velctl " << command.name
              << " --help tells its whole usage)\n";
    return kExitUsage;
}

bool LoadPassword(const GlobalOptions& options, std::string& password)
{
    if (!options.passwordFile.empty()) {
        PasswordFileRead file = ReadPasswordFile(options.passwordFile);
        if (!file.ok) {
            std::cerr << "velctl: no usable device password: " << file.problem << "\n";
            return false;
        }
        if (file.readableByOthers)
            std::cerr << "velctl: warning: other users can read the password file "
                      << options.passwordFile << "; restrict it (chmod 600)\n";
        password = std::move(file.password);
        return true;
    }
#ifdef VEL_HAVE_CREDENTIAL_STORE
    const credentials::LoadResult stored = credentials::LoadDevicePassword();
    if (stored.status == credentials::StoreStatus::Ok && !stored.password.empty()) {
        password = stored.password;
        return true;
    }
    switch (stored.status) {
    case credentials::StoreStatus::Ok:
        std::cerr << "velctl: no usable device password: the stored password is empty; set "
                     "it in the configurator (Ctrl+P) or give --password-file FILE\n";
        break;
    case credentials::StoreStatus::NotFound:
        std::cerr << "velctl: no device password is stored; set it in the configurator "
                     "(Ctrl+P) or give --password-file FILE\n";
        break;
    case credentials::StoreStatus::Unavailable:
        std::cerr << "velctl: the credential store is not available; give --password-file "
                     "FILE\n";
        break;
    }
    return false;
#else
    std::cerr << "velctl: this build has no access to the stored password; give --password-file "
                 "FILE\n";
    return false;
#endif
}

} // namespace vel::velctl

namespace {

int Run(int argc, char** argv)
{
    using namespace vel::velctl;
    const std::vector<std::string> arguments = Utf8Arguments(argc, argv);
    std::vector<std::string_view> args(arguments.begin() + (arguments.empty() ? 0 : 1),
                                       arguments.end());
    GlobalOptions options;
    std::size_t i = 0;
    for (; i < args.size() && args[i].starts_with("--"); ++i) {
        if (args[i] == "--help") {
            std::cout << Usage();
            return kExitOk;
        }
        if (args[i] == "--password-file" && i + 1 < args.size()) {
            options.passwordFile = std::string(args[++i]);
            continue;
        }
        std::cerr << "velctl: unknown option " << args[i] << "\n" << kSynopsis;
        return kExitUsage;
    }
    if (i == args.size()) {
        std::cerr << kSynopsis;
        return kExitUsage;
    }
    const std::string_view command = args[i];
    const std::span<const std::string_view> rest(args.data() + i + 1, args.size() - i - 1);
    for (const Command* known : kCommands) {
        if (known->name == command)
            return known->run(options, rest);
    }
    std::cerr << "velctl: unknown command " << command << "\n" << kSynopsis;
    return kExitUsage;
}

} // namespace

int main(int argc, char** argv)
{
    vel::credentials::MarkProcessNotDumpable();
#ifdef VEL_HAVE_CREDENTIAL_STORE
    // The credential store answers through Qt's event loop.
    const QCoreApplication app(argc, argv);
    const int code = Run(argc, argv);
    // Before the application object goes: its end would wait for a store call that hangs.
    if (vel::credentials::StoreCallStillRunning())
        vel::credentials::EndProcessNow(code);
    return code;
#else
    return Run(argc, argv);
#endif
}
