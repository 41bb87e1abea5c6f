/*
 * Parses manifest commands and either writes them back as one quoted line or turns them into
 * planned steps. Both ways go through `resolve_builtin_command`, which settles the program and its
 * arguments before an operand or redirection is handled. The first refusal ends the work and is
 * handed up, so a caller gets a complete result or none. Patterns are expanded only while
 * rendering, which is why planning expects text that has been rendered already. Planning looks at
 * the operators before the steps and at the pipes after them, because the pipe rules need the
 * finished steps.
 */
#include "shell_review/manifest_review.hpp"

#include <algorithm>
#include <array>

#include "result/try.hpp"
#include "shell_jail/manifest_jail.hpp"
#include "shell_jail/pattern_expansion.hpp"
#include "shell_syntax/program_names.hpp"
#include "shell_syntax/quoting.hpp"

namespace shell_review {
namespace {

namespace fs = std::filesystem;
using namespace shell_syntax::refusal;
using shell_syntax::BlockCategory;
using shell_syntax::Operator;
using shell_syntax::ParsedCommand;
using shell_syntax::RedirectKind;
using shell_tools::PlannedStep;
using shell_tools::ShellBuiltin;
using shell_tools::SortedArgument;

// Programs whose whole purpose is to run another program.
constexpr std::array<std::string_view, 12> program_runners{
    "time", "nice", "nohup", "xargs", "watch", "flock", "stdbuf", "noglob", "setsid", "timeout", "command", "builtin"};

// Brings the variant results of the parser and the jail into the form `TRY` unwraps. The refusal
// is looked for first, so `std::get` is reached only when the variant holds the value.
template <typename T>
std::expected<T, CommandRefusal> expected_of(std::variant<T, CommandRefusal> outcome)
{
    if (auto* refusal = std::get_if<CommandRefusal>(&outcome))
        return std::unexpected(std::move(*refusal));
    return std::get<T>(std::move(outcome));
}

std::expected<std::vector<ParsedCommand>, CommandRefusal> parse(std::string_view text)
{
    return expected_of(shell_syntax::parse_command_line(text));
}

std::expected<fs::path, CommandRefusal> resolve(const fs::path& granted, std::string_view path)
{
    return expected_of(shell_jail::resolve_manifest_path(granted, path));
}

std::expected<void, CommandRefusal> render_path_operand(const fs::path& granted, const std::string& operand,
                                                        std::vector<std::string>& words)
{
    // Comes before the pattern test, so a pattern is validated just like a plain name, and before
    // expansion reads folders for it.
    if (auto refusal = shell_jail::validate_manifest_path(operand))
        return std::unexpected(std::move(*refusal));
    if (!shell_jail::is_pattern(operand)) {
        words.push_back(shell_syntax::quote_for_display(operand));
        return {};
    }
    auto matches = TRY(expected_of(shell_jail::expand_pattern_operand(granted, operand)));
    // One operand may become several words. Each match is quoted by itself, so a file name with a
    // blank in it stays one word when the line is parsed again.
    for (const std::string& match : matches)
        words.push_back(shell_syntax::quote_for_display(match));
    return {};
}

std::expected<std::vector<std::string>, CommandRefusal> rendered_words(const fs::path& granted,
                                                                       const ParsedCommand& command)
{
    // The tool is needed first because its own rules decide which arguments are paths, and only
    // those are expanded. A "*" in an argument sorted as text or option is just quoted.
    const ShellBuiltin* tool = TRY(resolve_builtin_command(command));
    std::vector<std::string> words;
    for (const auto& assignment : command.assignments)
        words.push_back(assignment.name + "=" + assignment.value);
    words.push_back(shell_syntax::quote_for_display(command.program));
    for (const SortedArgument& argument : shell_tools::sort_arguments(*tool, command.args)) {
        if (argument.kind == SortedArgument::Kind::path) {
            TRY(render_path_operand(granted, argument.text, words));
            continue;
        }
        words.push_back(shell_syntax::quote_for_display(argument.text));
        // An option's value is written as a word of its own right after the option.
        if (argument.value)
            words.push_back(shell_syntax::quote_for_display(*argument.value));
    }
    // Targets are quoted as they stand and not expanded, so a redirection keeps exactly one
    // target.
    for (const auto& redirection : command.redirections) {
        words.emplace_back(shell_syntax::redirect_sign(redirection.kind));
        words.push_back(shell_syntax::quote_for_display(redirection.target));
    }
    // The sign belongs to the command before it, so appending the commands' words one after
    // another restores the order of the line.
    if (command.then)
        words.emplace_back(shell_syntax::operator_sign(*command.then));
    return words;
}

// Looks through the whole line before a step is planned, so a refused operator late in the line is
// reported ahead of trouble with an earlier command's paths.
std::expected<void, CommandRefusal> refuse_unreviewable_operators(const std::vector<ParsedCommand>& commands)
{
    for (const ParsedCommand& command : commands) {
        if (command.then == Operator::or_else)
            return std::unexpected(
                Refused{"`||`", "a failing command stops the run, so there is no alternative branch to take"});
        if (command.then == Operator::background)
            return std::unexpected(
                Refused{"background execution", "a run that outlives its approval cannot be audited or stopped"});
    }
    return {};
}

// Compares spelling element by element and asks nothing of the file system, so both paths must
// come in the same normal form. "/a/b/" would differ from "/a/b" by an empty last element.
bool same_folder(const fs::path& a, const fs::path& b)
{
    return std::ranges::equal(a, b, [](const fs::path& x, const fs::path& y) { return x.native() == y.native(); });
}

std::expected<PlannedStep, CommandRefusal> plan_step(const fs::path& granted, const ParsedCommand& command)
{
    PlannedStep step;
    step.tool = TRY(resolve_builtin_command(command));
    for (SortedArgument& argument : shell_tools::sort_arguments(*step.tool, command.args)) {
        switch (argument.kind) {
        case SortedArgument::Kind::option:
            step.options.push_back({std::move(argument.text), std::move(argument.value)});
            break;
        case SortedArgument::Kind::text:
            step.texts.push_back(std::move(argument.text));
            break;
        // Only arguments sorted as paths are resolved against the granted folder; texts and
        // options go into the step as written.
        case SortedArgument::Kind::path:
            step.paths.push_back(TRY(resolve(granted, argument.text)));
            break;
        }
    }
    for (const auto& redirection : command.redirections) {
        if (redirection.kind == RedirectKind::in)
            return std::unexpected(Refused{"input redirection", "no command here reads from standard input"});
        step.redirections.push_back({redirection.kind, TRY(resolve(granted, redirection.target))});
    }
    // Tests the resolved paths, not the words of the command. It stops only the folder itself, so
    // deleting something inside it can still be planned.
    if (step.tool->deletes &&
        std::ranges::any_of(step.paths, [&](const fs::path& p) { return same_folder(p, granted); }))
        return std::unexpected(Unreadable{"the granted folder itself cannot be deleted"});
    // Both kinds of pipe set the same flag, so `check_pipes` treats them alike.
    step.piped = command.then == Operator::pipe || command.then == Operator::pipe_all;
    return step;
}

std::expected<void, CommandRefusal> check_pipes(const std::vector<PlannedStep>& steps)
{
    // Written as `i + 1 < size` because `size() - 1` would wrap around for an empty list. The last
    // step is never the left side of a pair.
    for (std::size_t i = 0; i + 1 < steps.size(); ++i) {
        if (!steps[i].piped)
            continue;
        const PlannedStep& next = steps[i + 1];
        if (!next.tool->reads_piped_input)
            return std::unexpected(
                Refused{"that pipe", "only grep, wc, head and tail can read piped input; the rest take filenames"});
        // A piped step that also names files is refused. In `cat a | grep x b`, with `b` sorted as
        // a path, grep would have two inputs to choose from.
        if (!next.paths.empty())
            return std::unexpected(
                Refused{"that pipe", "the command after it is also given files, so it is unclear which input applies"});
    }
    return {};
}

}  // namespace

std::expected<const ShellBuiltin*, CommandRefusal> resolve_builtin_command(const ParsedCommand& command)
{
    // Looks at the name as typed, so "/bin/ls" is refused even though "ls" might be a built-in
    // tool.
    if (command.program.find_first_of("/\\") != std::string::npos)
        return std::unexpected(Blocked{command.program, BlockCategory::system_or_privilege});
    std::string name = shell_syntax::normalize_program_name(command.program);
    // A runner is named as one, though the block list lists some of them too.
    if (std::ranges::find(program_runners, name) != program_runners.end())
        return std::unexpected(
            NeedsOwnApproval{name, "it runs another program, so approving it approves whatever it is given"});
    if (auto category = shell_syntax::classify_program(name))
        return std::unexpected(Blocked{name, *category});
    // Reached only by names that are neither runners nor blocked. A name without a tool becomes a
    // refusal, so on success callers may use the pointer without a null test.
    const ShellBuiltin* tool = shell_tools::find_builtin(name);
    if (tool == nullptr)
        return std::unexpected(NotAllowed{name});
    if (auto refusal = tool->check_args(command.args))
        return std::unexpected(std::move(*refusal));
    return tool;
}

std::expected<std::string, CommandRefusal> render_manifest_command(const fs::path& granted, std::string_view text)
{
    std::vector<ParsedCommand> commands = TRY(parse(text));
    std::string rendered;
    for (const ParsedCommand& command : commands) {
        for (const std::string& word : TRY(rendered_words(granted, command))) {
            if (!rendered.empty())
                rendered += ' ';
            rendered += word;
        }
    }
    return rendered;
}

std::expected<std::vector<PlannedStep>, CommandRefusal> plan_manifest_command(const fs::path& granted,
                                                                              std::string_view rendered)
{
    // Done first because the steps' paths are resolved against this folder and the deletion check
    // compares them with it by spelling.
    fs::path folder = TRY(expected_of(shell_jail::canonicalize_granted_folder(granted)));
    std::vector<ParsedCommand> commands = TRY(parse(rendered));
    TRY(refuse_unreviewable_operators(commands));
    std::vector<PlannedStep> steps;
    for (const ParsedCommand& command : commands)
        steps.push_back(TRY(plan_step(folder, command)));
    TRY(check_pipes(steps));
    return steps;
}

// Answers false only if each command can be planned and none of them writes; an empty list is
// therefore false. The search stops at the first command that decides it.
bool manifest_writes(std::span<const std::string> rendered_commands, const fs::path& granted)
{
    for (const std::string& rendered : rendered_commands) {
        auto steps = plan_manifest_command(granted, rendered);
        if (!steps)
            return true;
        // Planning has already refused input redirections, so one that is left in a step is an
        // output. `cat a > b` thus counts as writing although the tool itself may change nothing.
        for (const PlannedStep& step : *steps)
            if (step.tool->changes_files || !step.redirections.empty())
                return true;
    }
    return false;
}

}  // namespace shell_review
