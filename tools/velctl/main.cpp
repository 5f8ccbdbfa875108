// velctl: the configurator's read-out, write and search from the command line.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "commands.h"
#include "utf8_arguments.h"

#ifdef VEL_HAVE_CREDENTIAL_STORE
#include <QCoreApplication>

#include "credentials/credential_store.h"
#endif

namespace vel::velctl {
namespace {

constexpr std::string_view kUsage =
    R"(Usage: velctl [--password-file FILE] COMMAND ...

Reads, writes and finds ВЕЛ-500 units over the network, as the configurator window does.

Global options (before the command):
  --password-file FILE  the device password is the first line of FILE (without its line end).
                        Without it the password stored by the configurator is used.
  --help                this text

Commands:
  read ADDRESS
      Reads the unit's settings and prints the 63 "name=value" lines of the settings list.
      Exit 0 on success; 1 to 4 the configuration page's device result code
      (1 authorisation refused, 2 no connection, 3 page not found, 4 other failure);
      5 the status page could not be read; 64 the address is not a valid unit address;
      65 no usable device password.

  apply ADDRESS [--dry-run] [FIELD=VALUE ...]
      Reads the unit, fills the window's fields from it, applies each FIELD=VALUE in the
      order given as an operator's edit, prints the list that "Применить" would write
      (password values as ***) and, without --dry-run, writes it to the unit. Every
      FIELD=VALUE is checked before anything is sent.
      Text fields, trimmed at both ends as the window trims them: NewIPAddressEdit
        NewMaskEdit NewGWEdit NewDNSEdit DHCPNameEdit SNMPLocEdit; taken as typed:
        StreamIPAddrEdit NewIPAddressGLEdit NewMaskGLEdit NewGWGLEdit StreamIPAddrGLEdit
      VolumeEdit (0 to 100); lists by item index: StreamTypeEdit (0 to 3),
        StreamConnTypeGLEdit (0 to 2), StreamBitrateGLEdit (0 to 6); IsIpAddressStatic (0 or 1).
      Exit codes as for read; 6 when the unit's values or the edited fields hold an address
      or a number the window cannot take (the error's text on stderr; nothing is written);
      after the read, 0 when the unit took the write, 1 when it refused the password
      ("Ошибка авторизации"), 2 to 4 for other write failures; 64 for a bad FIELD=VALUE.

  discover [--seconds N]
      Broadcasts the discovery request and lists every unit that answers within N seconds
      (default 2), one line each: IP, MAC, type, version and name, separated by tabs.
      Exit 0 (also when none answered); 1 when the request could not be sent.
)";

} // namespace

bool LoadPassword(const GlobalOptions& options, std::string& password)
{
    if (!options.passwordFile.empty()) {
        std::ifstream file(options.passwordFile, std::ios::binary);
        if (!file) {
            std::cerr << "velctl: cannot read the password file " << options.passwordFile << "\n";
            return false;
        }
        std::getline(file, password);
        if (!password.empty() && password.back() == '\r')
            password.pop_back();
        return true;
    }
#ifdef VEL_HAVE_CREDENTIAL_STORE
    const credentials::LoadResult stored = credentials::LoadDevicePassword();
    if (stored.status == credentials::StoreStatus::Ok) {
        password = stored.password;
        return true;
    }
    std::cerr << (stored.status == credentials::StoreStatus::NotFound
                      ? "velctl: no device password is stored; set it in the configurator "
                        "(Ctrl+P) or give --password-file FILE\n"
                      : "velctl: the credential store is not available; give --password-file "
                        "FILE\n");
    return false;
#else
    std::cerr << "velctl: this build has no access to the stored password; give --password-file "
                 "FILE\n";
    return false;
#endif
}

} // namespace vel::velctl

int main(int argc, char** argv)
{
    using namespace vel::velctl;
#ifdef VEL_HAVE_CREDENTIAL_STORE
    // The credential store answers through Qt's event loop.
    QCoreApplication app(argc, argv);
#endif

    const std::vector<std::string> arguments = Utf8Arguments(argc, argv);
    std::vector<std::string_view> args(arguments.begin() + (arguments.empty() ? 0 : 1),
                                       arguments.end());
    GlobalOptions options;
    std::size_t i = 0;
    for (; i < args.size() && args[i].starts_with("--"); ++i) {
        if (args[i] == "--help") {
            std::cout << kUsage;
            return 0;
        }
        if (args[i] == "--password-file" && i + 1 < args.size()) {
            options.passwordFile = std::string(args[++i]);
            continue;
        }
        std::cerr << "velctl: unknown option " << args[i] << "\n\n" << kUsage;
        return kExitUsage;
    }
    if (i == args.size()) {
        std::cerr << kUsage;
        return kExitUsage;
    }
    const std::string_view command = args[i];
    const std::span<const std::string_view> rest(args.data() + i + 1, args.size() - i - 1);
    if (command == "read")
        return RunRead(options, rest);
    if (command == "apply")
        return RunApply(options, rest);
    if (command == "discover")
        return RunDiscover(options, rest);
    std::cerr << "velctl: unknown command " << command << "\n\n" << kUsage;
    return kExitUsage;
}
