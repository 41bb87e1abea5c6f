/*
 * Writes parsed words back out as text in two separate ways. Display quoting adds double quotes
 * only when a word needs them to read as one word, and its result is for people. For the shell,
 * posix_command_line takes the commands in order, has append_command write each with its words
 * single-quoted, and then places the joining operator itself.
 */
#include "shell_syntax/quoting.hpp"

#include "text/utf8.hpp"
#include "text/white_space.hpp"

namespace shell_syntax {
namespace {

bool needs_display_quotes(std::string_view word)
{
    if (word.empty())
        return true;
    for (std::size_t at = 0; at < word.size();) {
        auto c = text::decode_utf8_at(word, at);
        if (!c) {
            // A byte that does not decode is stepped over alone, so the scan still reaches a space
            // or sign behind it.
            ++at;
            continue;
        }
        if (text::is_white_space(c->value))
            return true;
        switch (c->value) {
        case U'"':
        case U'&':
        case U'\'':
        case U';':
        case U'<':
        case U'>':
        case U'|':
            return true;
        default:
            break;
        }
        at += c->length;
    }
    return false;
}

void append_command(std::string& line, const ParsedCommand& command)
{
    // Names stay bare because a shell reads a quoted NAME as part of an ordinary word, not as an
    // assignment.
    for (const EnvAssignment& assignment : command.assignments)
        line += assignment.name + "=" + posix_single_quote(assignment.value) + " ";
    line += posix_single_quote(command.program);
    for (const std::string& arg : command.args)
        line += " " + posix_single_quote(arg);
    for (const Redirection& redirection : command.redirections) {
        line += " ";
        line += redirect_sign(redirection.kind);
        line += posix_single_quote(redirection.target);
    }
}

}  // namespace

std::string quote_for_display(std::string_view word)
{
    if (!needs_display_quotes(word))
        return std::string(word);
    std::string quoted = "\"";
    for (char c : word) {
        if (c == '"')
            quoted += '\\';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

std::string posix_single_quote(std::string_view word)
{
    std::string quoted = "'";
    for (char c : word) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    quoted += '\'';
    return quoted;
}

std::string posix_command_line(const std::vector<ParsedCommand>& commands)
{
    std::string line;
    for (std::size_t i = 0; i < commands.size(); ++i) {
        const ParsedCommand& command = commands[i];
        append_command(line, command);
        if (!command.then)
            continue;
        bool last = i + 1 == commands.size();
        switch (*command.then) {
        case Operator::pipe_all:
            // Comes after the command's own redirections, so standard error follows standard
            // output to wherever those sent it.
            if (!last)
                line += " 2>&1 |";
            break;
        case Operator::sequence:
        case Operator::background:
            // These may end a line with nothing after them, so a trailing one is kept: a parsed `a
            // &` becomes `'a' &`.
            line += " ";
            line += operator_sign(*command.then);
            break;
        case Operator::and_then:
        case Operator::or_else:
        case Operator::pipe:
            if (!last) {
                line += " ";
                line += operator_sign(*command.then);
            }
            break;
        }
        if (!last)
            line += " ";
    }
    return line;
}

}  // namespace shell_syntax
