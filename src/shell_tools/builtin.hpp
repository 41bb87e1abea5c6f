#pragma once
// The built-in tools that carry out the steps of a shell manifest. No step ever
// starts a program: each command word names one of these tools, which re-create
// a small, predictable part of familiar file and text commands directly on the
// file system, inside the granted folder.
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "records/shell.hpp"
#include "shell_syntax/parser.hpp"
#include "shell_syntax/refusal.hpp"

namespace shell_tools {

using shell_syntax::CommandRefusal;
using Lines = std::vector<std::string>;
// A tool's output lines (without terminators), or why it stopped.
using ToolResult = std::expected<Lines, CommandRefusal>;

struct ToolContext;

// One tool: its names (the canonical one first), what it does, and the
// properties the step review and the run read. Shared and immutable.
struct ShellBuiltin {
    std::vector<std::string_view> names;
    ToolResult (*run)(const ToolContext& ctx) = nullptr;
    // It creates, moves, copies or deletes files or folders.
    bool changes_files = false;
    // It removes its path operands.
    bool deletes = false;
    // It may stand after a pipe and read the previous command's output.
    bool reads_piped_input = false;
    // Every operand is plain text, never a path.
    bool operands_are_text = false;
    // The first operand is a pattern text; the others are paths.
    bool first_operand_is_pattern = false;
    // Its output is content from files, which the record marks untrusted.
    bool output_is_untrusted = false;
    // Options whose value is the argument after them.
    std::vector<std::string_view> value_options{};
    // Refuses argument lists the tool never accepts; none when absent.
    std::optional<CommandRefusal> (*argument_check)(std::span<const std::string> args) = nullptr;

    const std::string_view& name() const { return names.front(); }
    bool option_takes_value(std::string_view option) const;
    std::optional<CommandRefusal> check_args(std::span<const std::string> args) const;
};

// The tool whose names include `name` exactly (names are lower case); none
// for every other name.
const ShellBuiltin* find_builtin(std::string_view name);

std::span<const ShellBuiltin> builtin_tools();

struct StepOption {
    std::string text;  // with its dash
    std::optional<std::string> value;
    bool operator==(const StepOption&) const = default;
};

struct PlannedRedirection {
    shell_syntax::RedirectKind kind;
    std::filesystem::path target;  // resolved inside the granted folder
    bool operator==(const PlannedRedirection&) const = default;
};

// One reviewed simple command of a manifest, as a tool runs it.
struct PlannedStep {
    std::vector<StepOption> options{};
    // Resolved inside the granted folder; they need not exist.
    std::vector<std::filesystem::path> paths{};
    std::vector<std::string> texts{};
    std::vector<PlannedRedirection> redirections{};  // never input
    const ShellBuiltin* tool = nullptr;
    // Its output goes into the next command.
    bool piped = false;
};

// What a tool runs in, for the length of one call.
struct ToolContext {
    const std::filesystem::path& root;  // the canonical granted folder
    const PlannedStep& step;
    // A tool that changes files appends one entry for each change, as it makes it.
    records::Journal& journal;
    // The previous command's output lines, when this one stands after a pipe.
    const Lines* piped_input = nullptr;
};

// How a command's arguments are read, the same for rendering and planning: an
// argument of two or more characters beginning with "-" is an option (taking
// the next argument as its value when the tool says so); every other argument
// is an operand: text when the tool's operands are text or it is the pattern,
// otherwise a path.
struct SortedArgument {
    enum class Kind { option, text, path } kind;
    std::string text;
    std::optional<std::string> value;  // an option's
};
std::vector<SortedArgument> sort_arguments(const ShellBuiltin& tool, std::span<const std::string> args);

}  // namespace shell_tools
