/*
 * Rates a terminal command line before anything runs. The text is parsed into commands or refused;
 * `command_severity` rates each command by itself, and `review_terminal_command` keeps the gravest
 * rating and notes whether a word leaves the folder. `programs_to_allow` goes over the same text
 * again to name the programs whose approval could change the verdict. Nothing is stored between
 * calls, so each result depends on the text and the list of allowed programs alone.
 */
#include "shell_review/terminal_review.hpp"

#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "shell_review/reading_programs.hpp"
#include "shell_syntax/program_names.hpp"

namespace shell_review {

using shell_syntax::ParsedCommand;

std::string_view severity_text(Severity severity)
{
    // Indexed by the enum's value, so the texts must stand in the order of `Severity`, and a new
    // severity needs an entry here and in `severity_reason`; without one the index runs past the
    // end.
    constexpr std::array texts{"unknown", "write", "interpreter", "network", "destructive", "system"};
    return texts[static_cast<std::size_t>(severity)];
}

std::string_view severity_reason(Severity severity)
{
    constexpr std::array reasons{"runs a program Zintra can't confirm is read-only",
                                 "changes files on your computer",
                                 "runs code (a script or interpreter)",
                                 "can reach the network",
                                 "can destroy data",
                                 "touches system settings or privileges"};
    return reasons[static_cast<std::size_t>(severity)];
}

bool names_outside_path(std::string_view word)
{
    if (word.starts_with('/') || word.starts_with('~'))
        return true;
    // Cuts off one part at each "/": "a/../b" is read as "a", then "..", and stops there. Whole
    // parts are compared, so "a..b" and "..." stay inside.
    while (true) {
        std::size_t slash = word.find('/');
        // With no slash left, `substr` takes the rest of the word, so the last part is compared
        // before the loop ends, and an empty word counts as inside.
        if (word.substr(0, slash) == "..")
            return true;
        if (slash == std::string_view::npos)
            return false;
        word.remove_prefix(slash + 1);
    }
}

namespace {

// Null when the outcome holds a refusal. The pointer looks into `outcome`, so callers keep that in
// a local variable for as long as they use the commands.
const std::vector<ParsedCommand>* parsed(const shell_syntax::ParseOutcome& outcome)
{
    return std::get_if<std::vector<ParsedCommand>>(&outcome);
}

Severity block_severity(shell_syntax::BlockCategory category)
{
    switch (category) {
    case shell_syntax::BlockCategory::interpreter:
        return Severity::interpreter;
    case shell_syntax::BlockCategory::network_access:
        return Severity::network;
    case shell_syntax::BlockCategory::destructive:
        return Severity::destructive;
    case shell_syntax::BlockCategory::system_or_privilege:
        // Leaves the switch for the final return, which also gives a category without a case here
        // the gravest rating.
        break;
    }
    return Severity::system;
}

}  // namespace

// Every argument, each value written after "=" in an option or glued to a
// one-letter option ("-f../list"), and every input file stays inside the
// folder the command runs in; `cd -` returns to wherever the shell came from.
bool words_stay_inside(const ParsedCommand& command)
{
    // Only for a program that changes folder does "-" mean a place; elsewhere the lone dash
    // passes.
    bool changes_folder = shell_syntax::changes_folder(shell_syntax::normalize_program_name(command.program));
    for (std::string_view arg : command.args) {
        if (names_outside_path(arg) || (changes_folder && arg == "-"))
            return false;
        // "--file=../x" splits into "--file=.." and "x", neither of which is "..", so the check of
        // the whole word misses it; the part after "=" is checked by itself.
        if (std::size_t equals = arg.find('='); arg.starts_with('-') && equals != std::string_view::npos)
            if (names_outside_path(arg.substr(equals + 1)))
                return false;
        // For "-f/etc" the whole word begins with "-", and only the tail "/etc" shows the path.
        // `substr(2)` throws on a word of fewer than two characters, so this relies on
        // `is_short_option` turning those down.
        if (shell_syntax::is_short_option(arg) && names_outside_path(arg.substr(2)))
            return false;
    }
    return std::none_of(command.redirections.begin(), command.redirections.end(),
                        [](const shell_syntax::Redirection& r) { return names_outside_path(r.target); });
}

namespace {

constexpr std::array find_actions{"-exec", "-execdir", "-ok", "-okdir", "-delete", "-fprint", "-fprintf", "-fls"};
// The tests of `find` that only look; `-L` and `-H` would follow links out of the folder.
constexpr std::string_view find_tests =
    " -name -iname -path -ipath -wholename -iwholename -regex -iregex -type -xtype -maxdepth -mindepth -size -mtime "
    "-mmin -atime -amin -ctime -cmin -newer -empty -print -print0 -printf -ls -not -a -o -and -or -prune -depth "
    "-xdev -mount -user -group -uid -gid -perm -readable -writable -executable -links -samefile -quit -true -false "
    "-nouser -nogroup -regextype ";

bool find_reads_only(const ParsedCommand& command)
{
    for (const std::string& arg : command.args) {
        if (std::find(find_actions.begin(), find_actions.end(), arg) != find_actions.end())
            return false;
        // The spaces on both sides stop a fragment from matching: "-na" is not found although
        // "-name" is listed. An option in neither list, such as "-fprint0", is refused here, and
        // so is a value with a leading dash, as in `-mtime -7`. Paths, patterns, "(" and "!" pass.
        if (arg.size() >= 2 && arg[0] == '-' && find_tests.find(fmt::format(" {} ", arg)) == std::string_view::npos)
            return false;
    }
    return true;
}

// The prefixes cover both `--git-dir=x` and `--git-dir x`. A match at any position counts, so `git
// diff -C`, where the option asks for copy detection, is not taken as reading either.
bool git_reaches_another_repository(const ParsedCommand& command)
{
    return std::any_of(command.args.begin(), command.args.end(), [](std::string_view arg) {
        return arg == "-C" || arg.starts_with("--git-dir") || arg.starts_with("--work-tree");
    });
}

// Expects the normalised program name. `find` and `git` have rules of their own; other programs go
// by the option lists of `reads_only`.
bool only_reads(const ParsedCommand& command, const std::string& program)
{
    if (program == "find")
        return find_reads_only(command);
    if (program == "git")
        return !git_reaches_another_repository(command) && git_reads_only(command.args);
    return reads_only(program, command.args);
}

}  // namespace

std::optional<Severity> command_severity(const ParsedCommand& command, const std::vector<std::string>& allowed_programs)
{
    std::string program = shell_syntax::normalize_program_name(command.program);
    // Comes first, so that neither the allowed list nor harmless-looking arguments can lower the
    // rating of a blocked program.
    if (auto category = shell_syntax::classify_program(program))
        return block_severity(*category);
    // Any redirection that is not input counts as writing, even for a reading or allowed program:
    // `ls > list.txt` is rated `write`.
    bool writes = std::any_of(command.redirections.begin(), command.redirections.end(),
                              [](const auto& r) { return r.kind != shell_syntax::RedirectKind::in; });
    if (writes)
        return Severity::write;
    // Not even a program the user allowed may reach outside the folder unasked.
    if (!words_stay_inside(command))
        return Severity::unknown;
    if (only_reads(command, program))
        return std::nullopt;
    // Compared with the normalised name, so the list must hold names in that form, as
    // `programs_to_allow` returns them.
    if (std::find(allowed_programs.begin(), allowed_programs.end(), program) != allowed_programs.end())
        return std::nullopt;
    return Severity::unknown;
}

DirectoryChange directory_change_target(std::string_view text)
{
    auto outcome = shell_syntax::parse_command_line(text);
    const auto* commands = parsed(outcome);
    // A line with several commands gives `None` even if one of them is `cd`.
    if (!commands || commands->size() != 1)
        return directory_change::None{};
    const ParsedCommand& command = commands->front();
    std::string program = shell_syntax::normalize_program_name(command.program);
    bool changes = program == "cd" || program == "chdir" || program == "sl" || program == "set-location";
    if (!changes || !command.redirections.empty())
        return directory_change::None{};
    if (command.args.empty())
        return directory_change::ToGrantedFolder{};
    // The operand is handed back as written, not resolved. `cd -` gives `None`, as its destination
    // can't be read from the text.
    if (command.args.size() == 1 && !command.args.front().starts_with('-'))
        return directory_change::To{command.args.front()};
    return directory_change::None{};
}

TerminalReview review_terminal_command(std::string_view text, const std::vector<std::string>& allowed_programs)
{
    auto outcome = shell_syntax::parse_command_line(text);
    const auto* commands = parsed(outcome);
    if (!commands)
        return review::Rejected{fmt::format(
            "This command can't be run as written: {}. Commands must be literal — no variables, $(…), backticks, "
            "absolute paths or `..`.",
            shell_syntax::refusal_text(std::get<shell_syntax::CommandRefusal>(outcome)))};
    std::optional<Severity> highest;
    bool leaves_folder = false;
    for (const ParsedCommand& command : *commands) {
        // `value_or` lets the first rated command set the start value; after that `max` relies on
        // the order of the enum. Ratings of none, `unknown` and `network` end as `network`.
        if (auto severity = command_severity(command, allowed_programs))
            highest = std::max(highest.value_or(*severity), *severity);
        // Gathered over all commands, since the one that leaves the folder need not be the one
        // with the highest severity.
        leaves_folder = leaves_folder || !words_stay_inside(command);
    }
    // No outside path is lost here: `command_severity` returns a severity for every command whose
    // words leave the folder.
    if (!highest)
        return review::ReadsOnly{};
    return review::NeedsApproval{*highest, leaves_folder};
}

std::vector<std::string> programs_to_allow(std::string_view text, const std::vector<std::string>& allowed_programs)
{
    TerminalReview verdict = review_terminal_command(text, allowed_programs);
    const auto* approval = std::get_if<review::NeedsApproval>(&verdict);
    // A higher severity is not lifted by allowing programs, so there is nothing to offer.
    if (!approval || approval->severity != Severity::unknown)
        return {};
    std::vector<std::string> programs;
    auto outcome = shell_syntax::parse_command_line(text);
    // `std::get` can't throw here: the same text has just parsed, or the verdict would have been
    // `Rejected`.
    for (const ParsedCommand& command : std::get<std::vector<ParsedCommand>>(outcome)) {
        // A command that only reads yields an empty optional, which differs from `unknown` and is
        // skipped. One that leaves the folder is skipped too, because allowing its program would
        // not change its rating.
        if (command_severity(command, allowed_programs) != Severity::unknown || !words_stay_inside(command))
            continue;
        std::string program = shell_syntax::normalize_program_name(command.program);
        if (std::find(programs.begin(), programs.end(), program) == programs.end())
            programs.push_back(std::move(program));
    }
    return programs;
}

}  // namespace shell_review
