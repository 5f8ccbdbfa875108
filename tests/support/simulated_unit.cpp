/*
 * Starts velsim with files from a temporary directory made for this one unit. The constructor
 * writes the password and settings files before the process starts, then waits for the ready line.
 * Posts reads the log back from that directory, so it works only while the object lives; the
 * destructor lets go of the process first and removes the directory after it.
 */
#include "support/simulated_unit.h"

#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <system_error>

namespace vel::test {
namespace {

std::filesystem::path NewDirectory()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "velsim-XXXXXX").string();
    // An empty path stands for failure; the constructor then leaves the unit not ready.
    if (mkdtemp(pattern.data()) == nullptr)
        return {};
    return pattern;
}

bool WriteFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream file(path, std::ios::binary);
    file << bytes;
    // Flushing first lets a failed write show in the stream's state.
    return static_cast<bool>(file.flush());
}

} // namespace

SimulatedUnit::SimulatedUnit(const Options& options, std::chrono::milliseconds readyWait)
    : m_dir(NewDirectory()), m_postLog(m_dir / "posts")
{
    std::vector<std::string> argv;
    // The namespace prefix has to come before the program, as ip runs what follows it.
    if (!options.netns.empty())
        argv = {"ip", "netns", "exec", options.netns};
    argv.push_back(ProgramPath("velsim"));
    if (!options.address.empty())
        argv.insert(argv.end(), {"--address", options.address});
    if (!options.kind.empty())
        argv.insert(argv.end(), {"--kind", options.kind});
    const std::filesystem::path passwordFile = m_dir / "password";
    const bool written = !m_dir.empty() && WriteFile(passwordFile, options.password + "\n");
    argv.insert(argv.end(),
                {"--password-file", passwordFile.string(), "--timeout", options.timeout});
    if (options.postLog)
        argv.insert(argv.end(), {"--post-log", m_postLog.string()});
    const std::filesystem::path settingsFile = m_dir / "settings";
    if (!options.settingsFile.empty()) {
        WriteFile(settingsFile, options.settingsFile);
        argv.insert(argv.end(), {"--settings-file", settingsFile.string()});
    }
    for (const std::string& setting : options.settings)
        argv.insert(argv.end(), {"--set", setting});
    argv.insert(argv.end(), options.args.begin(), options.args.end());
    // Started even when the password file could not be written, so Output() and Stop() have a
    // process to work on; m_ready is then false without any waiting.
    m_process.emplace(argv);
    m_ready = written && m_process->WaitForOutput(kVelsimReady, readyWait);
}

SimulatedUnit::~SimulatedUnit()
{
    m_process.reset();
    // The overload with an error code keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    if (!m_dir.empty())
        std::filesystem::remove_all(m_dir, ignored);
}

std::vector<std::string> SimulatedUnit::Posts() const
{
    // A log that does not exist reads as empty and gives no posts.
    std::ifstream file(m_postLog, std::ios::binary);
    const std::string log{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    // Each body ends with a line feed; a body still being written is not there yet.
    std::vector<std::string> posts;
    // "a=1\nb=2\nc=" gives "a=1" and "b=2"; the search from position 8 finds no line feed and ends
    // the loop.
    for (std::size_t start = 0, end; (end = log.find('\n', start)) != std::string::npos;
         start = end + 1)
        posts.push_back(log.substr(start, end - start));
    return posts;
}

} // namespace vel::test
