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

Commands:
  read ADDRESS
      Reads the unit's settings and prints the 63 "name=value" lines of the settings list.
      Exit 0 on success; 1 to 4 the configuration page's device result code
      (1 authorisation refused, 2 no connection, 3 page not found, 4 other failure);
      5 the status page could not be read; 64 the address is not a valid unit address;
      65 no usable device password.

  apply ADDRESS [--from FILE] [--dry-run] [FIELD=VALUE ...]
      Reads the unit, fills the window's fields from it, applies each FIELD=VALUE in the
      order given as an operator's edit, prints the list that "Применить" would write
      (password values as ***) and, without --dry-run, writes it to the unit. Every
      FIELD=VALUE is checked before anything is sent.
      --from FILE restores a backup: FILE holds the 63 lines "velctl read" printed. The
      fields are filled from FILE instead of the unit (the edits still apply, so a
      replacement unit can take the old unit's settings with a new address or name).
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
      Exit codes as for read; 6 when the unit's (or FILE's) values hold an address or a
      number the window cannot take, or lack any of the unit's address, mask or gateway
      octets (the reason on stderr; nothing is written);
      after the read, 0 when the unit took the write (a status other than 2xx is named on
      stderr), 1 when it refused the password ("Ошибка авторизации"), 2 to 4 for other
      write failures; 64 for a bad FIELD=VALUE (naming the field, and the unit's kind for a
      field it does not write), or a FILE that is not a settings list (a missing or unknown
      name, a line without "=", a bad \xHH escape), before anything is sent;
      7 when FILE's VELTYPE is not the unit's kind (nothing is written).

  discover [--seconds N]
      Broadcasts the discovery request and lists every unit that answers within N seconds
      (default 2), one line each: IP, MAC, type, version and name, separated by tabs.
      Warns on stderr when one address is answered by more than one MAC:
        velctl: address A is answered by MAC1, MAC2
      Exit 0 (also when none answered); 1 when the request could not be sent or the
      discovery port could not be bound (the port named on stderr).

  inventory [--jobs N] [--seconds S] TARGET...
      Reads every target unit, at most N at once (1 to 256, default 64), and prints a CSV
      table (RFC 4180, CRLF line ends, values byte for byte as the units gave them):
      the header address,mac,type,version,name,result,message and the 63 names of the
      settings list, then one row per unit in ascending address order. mac, type, version
      and name come from the search when the unit answered it; result is the exit code
      "read" gives for the unit (0 to 5), message the failure's text; the 63 values are
      filled only for result 0. A TARGET is an address (10.0.0.5), an inclusive range
      (10.0.0.5-10.0.0.40), a network (10.0.1.0/24: its host addresses; at most 65536
      addresses) or the word discover (one search as "discover" runs it, S seconds long,
      default 2). An address named on its own always has a row; of the others only
      addresses where a unit answered HTTP (any result but 2). An address reached by
      several targets is read once. On a terminal, one progress line on stderr, and
      control bytes and backslashes of the values escaped as \xHH (a file or a pipe gets
      them unchanged).
      Exit 0 when every row has result 0; 1 when any row has another (or the search
      could not be sent or listen); 64 for a bad target or option; 65 when no device password
      can be had.

  plan [--jobs N] [--dry-run] [--seconds S] PLAN.csv
      Applies the site's planned settings, one unit per row, at most N rows at once
      (1 to 256, default 8). PLAN.csv: RFC 4180 (LF or CRLF line ends); a header whose
      first column is address, the other columns apply's FIELD names (same value forms)
      and optionally mac. An empty cell leaves that field as the unit has it. The whole
      plan is checked first: an unknown column, a bad address or MAC, a value apply
      would refuse, or an address on two rows exits 64 naming the row (the header is
      row 1) and column, and nothing is sent. Each row: read the unit, fill the fields,
      apply the row's edits in column order, write (not with --dry-run), read the unit
      again and check that every edited field shows the planned value; a row that
      changes the unit's own address is not read again and says where the unit moves.
      When any row gives a mac, one search runs first (S seconds, default 2), and such a
      row is written only if its address is answered by that MAC and no other.
      Prints a CSV table: address,result,message,verified, one row per plan row in plan
      order. result is the exit code apply gives for the row: 0 to 6 and 64 as for apply; 7 the
      row edits fields the unit's kind does not take; 8 the MAC check failed (the message
      names what answered); 130 with the message "not started" for rows Ctrl+C kept from
      starting. verified: yes; no (the unit took the write but shows other values, named
      in the message); - (not written, dry run, or the unit moved).
      Ctrl+C: no new row starts, the rows under way finish and are reported.
      Exit 0 when every row has result 0 and none is verified=no; 1 otherwise; 64 for a
      bad plan or option; 65 when no device password can be had; 130 after Ctrl+C.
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
    if (command == "inventory")
        return RunInventory(options, rest);
    if (command == "plan")
        return RunPlan(options, rest);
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
