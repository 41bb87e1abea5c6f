#pragma once
// The one reader of the shell commands the assistant writes. It accepts a literal
// subset of shell syntax (quoting, pipes, lists, file redirections and two
// environment assignments) and refuses everything whose meaning is decided at
// run time (variables, command and process substitution), so that the command a
// person approves is exactly the command that runs. Pure: no I/O, no state.
//
// The result is a std::variant rather than std::expected so that the fuzz target,
// built with clang 14 and its library, can call it.
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "shell_syntax/refusal.hpp"

namespace shell_syntax {

enum class RedirectKind { out, append, err_out, err_append, in };
enum class Operator { and_then, or_else, sequence, pipe, pipe_all, background };

std::string_view redirect_sign(RedirectKind kind);
std::string_view operator_sign(Operator op);

struct Redirection {
    std::string target;
    RedirectKind kind;
    bool operator==(const Redirection&) const = default;
};

struct EnvAssignment {
    std::string name;
    std::string value;
    bool operator==(const EnvAssignment&) const = default;
};

// One simple command, its words after quote removal.
struct ParsedCommand {
    std::string program;
    std::vector<std::string> args;
    std::vector<Redirection> redirections;
    std::vector<EnvAssignment> assignments;
    std::optional<Operator> then;  // the operator written after it
    bool operator==(const ParsedCommand&) const = default;
};

// Never an empty list.
using ParseOutcome = std::variant<std::vector<ParsedCommand>, CommandRefusal>;

ParseOutcome parse_command_line(std::string_view text);

}  // namespace shell_syntax
