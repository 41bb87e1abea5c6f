// Feeds arbitrary bytes to the shell command parser and the terminal review:
// each must answer, never crash, and a parsed command must come out of the
// POSIX quoting as exactly the words the parser read.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "shell_review/terminal_review.hpp"
#include "shell_syntax/glob.hpp"
#include "shell_syntax/parser.hpp"
#include "shell_syntax/quoting.hpp"

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

// The words of a line as the POSIX shell reads them, for lines made only of
// single-quoted words, `\'`, blanks and unquoted operator or assignment text:
// only the parts that held a quote count as words.
std::vector<std::string> shell_words(std::string_view line)
{
    std::vector<std::string> words;
    std::string word;
    bool quoted = false;
    for (std::size_t at = 0; at < line.size(); ++at) {
        char c = line[at];
        if (c == '\'') {
            std::size_t close = line.find('\'', at + 1);
            require(close != std::string_view::npos);
            word.append(line.substr(at + 1, close - at - 1));
            quoted = true;
            at = close;
        } else if (c == '\\') {
            require(at + 1 < line.size());
            word += line[++at];
            quoted = true;
        } else if (c == ' ') {
            if (quoted)
                words.push_back(word);
            word.clear();
            quoted = false;
        } else {
            // Operators, redirection signs and assignment names stand unquoted.
            require(std::string_view("&|;<>12=").find(c) != std::string_view::npos || std::isalpha(c) || c == '_');
            if (!quoted)
                word.clear();
            else
                word += c;
        }
    }
    if (quoted)
        words.push_back(word);
    return words;
}

std::vector<std::string> parsed_words(const std::vector<shell_syntax::ParsedCommand>& commands)
{
    std::vector<std::string> words;
    for (const auto& command : commands) {
        for (const auto& assignment : command.assignments)
            words.push_back(assignment.value);
        words.push_back(command.program);
        words.insert(words.end(), command.args.begin(), command.args.end());
        for (const auto& redirection : command.redirections)
            words.push_back(redirection.target);
    }
    return words;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);
    shell_syntax::ParseOutcome outcome = shell_syntax::parse_command_line(text);
    if (auto* commands = std::get_if<std::vector<shell_syntax::ParsedCommand>>(&outcome)) {
        require(!commands->empty());
        require(shell_words(shell_syntax::posix_command_line(*commands)) == parsed_words(*commands));
    } else {
        require(!shell_syntax::refusal_text(std::get<shell_syntax::CommandRefusal>(outcome)).empty());
    }
    const std::vector<std::string> allowed{"mytool"};
    (void)shell_review::review_terminal_command(text, allowed);
    (void)shell_review::directory_change_target(text);
    (void)shell_review::programs_to_allow(text, allowed);
    std::size_t half = size / 2;
    (void)shell_syntax::glob_match(text.substr(0, half), text.substr(half));
    (void)shell_syntax::quote_for_display(text);
    return 0;
}
