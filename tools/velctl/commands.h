#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "velctl/exit_codes.h"

namespace vel::velctl {

struct GlobalOptions {
    // Empty when no --password-file was given; then the stored setting is used.
    std::string passwordFile;
};

// One command: its name, a line for the list of commands, its usage (the synopsis on the
// first line, then what it does and its exit codes, indented) and what runs it with the
// arguments after its name.
struct Command {
    std::string_view name;
    std::string_view summary;
    std::string_view usage;
    int (*run)(const GlobalOptions& options, std::span<const std::string_view> args);
};

extern const Command kReadCommand;
extern const Command kApplyCommand;
extern const Command kDiscoverCommand;
extern const Command kInventoryCommand;
extern const Command kPlanCommand;

// What a command's argument parsing found.
enum class ParseOutcome { Ok, Help, Bad };

// A command's arguments as its parsing read them: the request when the outcome is Ok; for
// Bad the line that says what is wrong, empty when the synopsis alone tells it.
template <typename Request> struct ParsedArguments {
    ParseOutcome outcome = ParseOutcome::Ok;
    std::string error{};
    Request request{};

    static ParsedArguments Help() { return {.outcome = ParseOutcome::Help}; }
    static ParsedArguments Bad(std::string error = {})
    {
        return {.outcome = ParseOutcome::Bad, .error = std::move(error)};
    }
};

// "--help" prints the command's usage on stdout (exit 0); bad arguments print the error line,
// when there is one, and the command's synopsis on stderr (exit 64). Gives the exit code for
// either, nullopt for Ok.
[[nodiscard]] std::optional<int> HelpOrUsageError(ParseOutcome outcome, std::string_view error,
                                                  const Command& command);

template <typename Request>
[[nodiscard]] std::optional<int> HelpOrUsageError(const ParsedArguments<Request>& parsed,
                                                  const Command& command)
{
    return HelpOrUsageError(parsed.outcome, parsed.error, command);
}

} // namespace vel::velctl
