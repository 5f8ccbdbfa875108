/*
 * Recognises the two numeric options that site commands share and stores their values in the
 * caller's variables. The result tells a foreign option from a bad value, so a command can go on
 * to try its own options after No.
 */
#include "velctl/site_options.h"

#include <charconv>
#include <optional>

#include "site/job_defaults.h"
#include "velctl/output.h"
#include "velctl/shared_steps.h"

namespace vel::velctl {
namespace {

// The whole text must be a number: "8" gives 8, while "8x", "" and "0" give nothing.
std::optional<int> ParseJobs(std::string_view text)
{
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || stop != end || value < 1 || value > site::kMaxJobs)
        return std::nullopt;
    return value;
}

} // namespace

TakenOption TakeJobsOrSeconds(std::span<const std::string_view> args, std::size_t& i, int& jobs,
                              int& seconds)
{
    // i must be less than args.size().
    const std::string_view option = args[i];
    const bool isJobs = option == "--jobs";
    if (!isJobs && option != "--seconds")
        return {};
    // An option at the very end has no value and is refused like a malformed one.
    const std::optional<int> value = i + 1 == args.size() ? std::nullopt
                                     : isJobs             ? ParseJobs(args[i + 1])
                                                          : ParseSeconds(args[i + 1]);
    if (!value)
        return {.taken = OptionTaken::Bad,
                .error =
                    Joined(option, isJobs ? " takes a whole number from 1 to 256"
                                          : " takes a whole number of seconds from 1 to 86400")};
    (isJobs ? jobs : seconds) = *value;
    // i now rests on the value, so the caller's loop steps past it as usual. After No or Bad it
    // has not moved.
    ++i;
    return {.taken = OptionTaken::Yes};
}

} // namespace vel::velctl
