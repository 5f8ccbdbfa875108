/*
 * Starts simulated units, runs velctl against them and turns its CSV output into maps a test can
 * query. The folder s_dir is made once per suite and holds the password file that Velctl passes to
 * each run, so the helpers depend on SetUpTestSuite having run. START_SITE skips the test when
 * StartSite could not bring up the units. ReadCsv gets its fields back from Python as hex, so
 * commas, line breaks and bytes that are not UTF-8 survive the trip.
 */
#pragma once

// What the velctl site suites share: a private folder with the device password, simulated
// units and sites, velctl as a child process, and Python's csv module as a second reader.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/child_process.h"
#include "support/private_files.h"
#include "support/simulated_unit.h"

namespace vel::test {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Goes into both the password file and the simulated units, so that velctl's login matches.
inline const std::string kPassword = "secret12";
inline constexpr auto kVelctlTimeout = 60s;
// Bytes a CSV writer must quote or keep as they are: comma, quotes, CR LF, not UTF-8.
inline const std::string kAwkwardLocation = "a,b \"q\"\r\nline2 \xff\xfe end";

// Binary mode keeps CR LF and other bytes unchanged. A file that cannot be opened gives an empty
// string, the same as an empty file.
inline std::string ReadFile(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// A final newline adds no empty line: "a\n\nb\n" gives a, an empty string and b.
inline std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

// Two digits make one byte, so 2c0a becomes a comma and a line feed. An odd last digit is dropped,
// and stoi throws on a pair such as zz.
inline std::string FromHex(const std::string& hex)
{
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

using Table = std::vector<std::map<std::string, std::string>>;

class VelctlSite : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_dir = MakeTemporaryFolder("velctl-site");
        WritePrivateLine(s_dir / "password", kPassword);
    }
    static void TearDownTestSuite() { fs::remove_all(s_dir); }

    // One velsim process: units of one kind on the addresses, with faults and settings.
    struct Units {
        std::unique_ptr<SimulatedUnit> process; // null when it did not start
        fs::path postLog;
    };
    static Units StartUnits(const std::string& kind, const std::vector<std::string>& addresses,
                            const std::vector<std::string>& extra = {})
    {
        Units units;
        std::vector<std::string> args;
        for (const std::string& address : addresses)
            args.insert(args.end(), {"--address", address});
        args.insert(args.end(), extra.begin(), extra.end());
        units.process = std::make_unique<SimulatedUnit>(
            SimulatedUnit::Options{.kind = kind, .password = kPassword, .args = args});
        // The path is taken while process still exists, because the reset below may destroy it.
        units.postLog = units.process->PostLog();
        if (!units.process->Ready())
            units.process.reset();
        return units;
    }

    // A mixed site in PREFIX.x: terminal units .1 to .8 (.3 refuses, .4 answers 401,
    // .5 stays silent, .6 answers posts with 500, .7 is slow), central units .20 and .21, a
    // unit of unknown kind at .30.
    struct Site {
        Units terminals, centrals, unknown;
        bool up = false;
    };
    static Site StartSite(const std::string& prefix, bool awkwardLocation = true)
    {
        const auto at = [&prefix](int host) { return prefix + "." + std::to_string(host); };
        Site site;
        std::vector<std::string> terminals;
        for (int host = 1; host <= 8; ++host)
            terminals.push_back(at(host));
        site.terminals = StartUnits(
            "terminal", terminals,
            {"--fault", at(3) + "=refuse", "--fault", at(4) + "=always401", "--fault",
             at(5) + "=silent", "--fault", at(6) + "=post500", "--fault", at(7) + "=slow", "--set",
             "S462=" + (awkwardLocation ? kAwkwardLocation : std::string("hall")), "--set",
             "S98=site-unit"});
        site.centrals = StartUnits("central", {at(20), at(21)});
        site.unknown = StartUnits("unknown", {at(30)});
        // One group that fails to start is enough to leave up false.
        site.up = site.terminals.process && site.centrals.process && site.unknown.process;
        return site;
    }

    static ProcessResult Velctl(std::vector<std::string> args,
                                const std::function<void(pid_t)>& started = {})
    {
        args.insert(args.begin(), {ProgramPath("velctl"), "--password-file", s_dir / "password"});
        return RunProcess(args, kVelctlTimeout, started);
    }

    // The table as Python's csv module reads it, each record by its header's names.
    static Table ReadCsv(const std::string& text, std::vector<std::string>* header = nullptr)
    {
        const fs::path file = s_dir / "table.csv";
        // The temporary stream closes at the end of this statement, so the file is complete before
        // Python opens it. Each call overwrites the same file.
        std::ofstream(file, std::ios::binary) << text;
        const ProcessResult python = RunProcess({PYTHON3_PATH, CSV_FIELDS_SCRIPT, file}, 20s);
        EXPECT_EQ(python.exitCode, 0) << python.err;
        Table table;
        std::vector<std::string> names;
        for (const std::string& line : Lines(python.out)) {
            std::vector<std::string> fields;
            std::string hex;
            std::istringstream stream(line);
            while (std::getline(stream, hex, ','))
                fields.push_back(FromHex(hex));
            // getline yields nothing after a final comma, so the empty last field is added here:
            // 61,,62, gives a, empty, b, empty.
            if (line.ends_with(','))
                fields.emplace_back();
            // The first line supplies the header names and makes no record.
            if (names.empty()) {
                names = fields;
                continue;
            }
            EXPECT_EQ(fields.size(), names.size()) << line;
            std::map<std::string, std::string> record;
            // Stopping at the shorter list keeps both indexes valid; a size mismatch has already
            // been recorded as a failure.
            for (std::size_t i = 0; i < fields.size() && i < names.size(); ++i)
                record[names[i]] = fields[i];
            table.push_back(record);
        }
        if (header != nullptr)
            *header = names;
        return table;
    }

    static std::string WritePlan(const std::string& name, const std::string& text)
    {
        const fs::path file = s_dir / name;
        std::ofstream(file, std::ios::binary) << text;
        return file;
    }

    static inline fs::path s_dir;
};

// Declares site in the caller's scope and returns from the test on a skip, so it belongs directly
// in a test body.
#define START_SITE(site, ...)                                                                      \
    const Site site = StartSite(__VA_ARGS__);                                                      \
    if (!(site).up)                                                                                \
    GTEST_SKIP() << "the simulated site did not start"

} // namespace vel::test
