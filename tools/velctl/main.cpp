// velctl: the configurator's read-out, write and search from the command line.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include <QCoreApplication>

#include "commands.h"
#include "credentials/credential_store.h"
#include "credentials/process_protection.h"
#include "password_file.h"

namespace vel::velctl {
namespace {

constexpr std::string_view kUsage =
    R"(Usage: velctl [--password-file FILE] COMMAND ...

Reads, writes and finds ВЕЛ-500 units over the network, as the configurator window does.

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
      Each edited field must be one the unit's kind writes and, where the write takes it,
      pass the rules behind the window's colours: a unit address, a subnet mask, a gateway
      empty or in the unit's subnet, a DNS server empty or an address, and a stream address
      of the stream type chosen (the terminal's addresses are written with
      IsIpAddressStatic=1 only; an address or mask edit re-checks the gateway).
      Exit codes as for read; 6 when the unit's values hold an address or a number the
      window cannot take, or when the unit's page lacked any of its address, mask or
      gateway octets (the reason on stderr; nothing is written);
      after the read, 0 when the unit took the write (a status other than 2xx is named on
      stderr), 1 when it refused the password ("Ошибка авторизации"), 2 to 4 for other
      write failures; 64 for a bad FIELD=VALUE, naming the field (and the unit's kind for a
      field it does not write), nothing sent.

  discover [--seconds N]
      Broadcasts the discovery request and lists every unit that answers within N seconds
      (default 2), one line each: IP, MAC, type, version and name, separated by tabs.
      Exit 0 (also when none answered); 1 when the request could not be sent or the
      discovery port could not be bound (the port named on stderr).
)";

} // namespace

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
}

} // namespace vel::velctl

namespace {

int Run(int argc, char** argv)
{
    using namespace vel::velctl;
    std::vector<std::string_view> args(argv + 1, argv + argc);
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

} // namespace

int main(int argc, char** argv)
{
    vel::credentials::MarkProcessNotDumpable();
    // The credential store answers through Qt's event loop.
    const QCoreApplication app(argc, argv);
    const int code = Run(argc, argv);
    // Before the application object goes: its end would wait for a store call that hangs.
    if (vel::credentials::StoreCallStillRunning())
        vel::credentials::EndProcessNow(code);
    return code;
}
