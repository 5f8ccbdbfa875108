#include "velctl/site_options.h"

#include <charconv>
#include <iostream>

#include "velctl/commands.h"
#include "site/job_defaults.h"

namespace vel::velctl {
namespace {

bool ParseJobs(std::string_view text, int& jobs)
{
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || stop != end || value < 1 || value > site::kMaxJobs)
        return false;
    jobs = value;
    return true;
}

} // namespace

OptionTaken TakeJobsOrSeconds(std::span<const std::string_view> args, std::size_t& i, int& jobs,
                              int& seconds)
{
    const std::string_view option = args[i];
    const bool isJobs = option == "--jobs";
    if (!isJobs && option != "--seconds")
        return OptionTaken::No;
    const bool ok = i + 1 < args.size() &&
                    (isJobs ? ParseJobs(args[i + 1], jobs) : ParseSeconds(args[i + 1], seconds));
    if (!ok) {
        std::cerr << "velctl: " << option
                  << (isJobs ? " takes a whole number from 1 to 256\n"
                             : " takes a whole number of seconds from 1 to 86400\n");
        return OptionTaken::Bad;
    }
    ++i;
    return OptionTaken::Yes;
}

} // namespace vel::velctl
