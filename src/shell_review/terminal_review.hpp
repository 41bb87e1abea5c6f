#pragma once
// What the agent terminal may do with a command before anything starts: refuse
// it, run it at once because it only reads, or hold it for the user's approval
// with a severity. Pure: each function parses the text again and touches
// nothing else.
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "shell_syntax/parser.hpp"

namespace shell_review {

// In increasing order of gravity.
enum class Severity { unknown, write, interpreter, network, destructive, system };

std::string_view severity_text(Severity severity);  // "unknown", "write", ...
std::string_view severity_reason(Severity severity);  // the sentence an approval card shows

namespace review {
struct Rejected {
    std::string message;
};
struct ReadsOnly { };
struct NeedsApproval {
    Severity severity;
    // A word names a path outside the working folder's tree: never run without
    // the user, armed or not.
    bool leaves_folder = false;
};
}  // namespace review
using TerminalReview = std::variant<review::Rejected, review::ReadsOnly, review::NeedsApproval>;

namespace directory_change {
struct None { };
struct ToGrantedFolder { };
struct To {
    std::string target;
};
}  // namespace directory_change
using DirectoryChange = std::variant<directory_change::None, directory_change::ToGrantedFolder, directory_change::To>;

// A lone `cd`, `chdir`, `sl` or `set-location` with no redirection and at most one
// operand that does not begin with "-".
DirectoryChange directory_change_target(std::string_view command);

// None: the command only reads. A reading program counts as reading only when
// every option it is given is on its own list and no word names a path outside
// the working folder's tree (absolute, "~" or ".."); otherwise it is `unknown`
// unless the user allowed the program.
std::optional<Severity> command_severity(const shell_syntax::ParsedCommand& command,
                                         const std::vector<std::string>& allowed_programs);

TerminalReview review_terminal_command(std::string_view command, const std::vector<std::string>& allowed_programs);

// The programs rated `unknown` when the whole verdict is `unknown`, first
// occurrence first; empty for every other verdict.
std::vector<std::string> programs_to_allow(std::string_view command, const std::vector<std::string>& allowed_programs);

// No argument, option value after "=" or redirection target of the command
// names a path outside the folder it runs in.
bool words_stay_inside(const shell_syntax::ParsedCommand& command);

// True for a word that addresses something outside the folder it is read in:
// it begins with "/" or "~", or one of its "/"-separated parts is "..".
bool names_outside_path(std::string_view word);

}  // namespace shell_review
