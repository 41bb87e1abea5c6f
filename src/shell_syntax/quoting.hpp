#pragma once
// Words written back out: for people to read, and for the POSIX shell to run.
#include <string>
#include <string_view>
#include <vector>

#include "shell_syntax/parser.hpp"

namespace shell_syntax {

// The word unchanged when it is not empty and holds no white space and none of
// `"&';<>|`; otherwise between double quotes, each double quote inside preceded
// by a backslash and nothing else escaped.
std::string quote_for_display(std::string_view word);

// The word between single quotes, each single quote inside written as '\'':
// the POSIX shell takes every byte of it literally.
std::string posix_single_quote(std::string_view word);

// The command line a POSIX shell runs for parsed commands: every word
// single-quoted, assignments as NAME='value', redirection signs and operators
// taken from the parse. So the shell runs exactly what the review read, however
// the assistant quoted its text. A trailing operator that joins nothing is left
// out; "|&" is written as "2>&1 |", which every POSIX shell reads.
std::string posix_command_line(const std::vector<ParsedCommand>& commands);

}  // namespace shell_syntax
