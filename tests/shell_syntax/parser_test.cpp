/*
 * Pins down which command lines the parser accepts and how it refuses the others. describe()
 * parses a text and writes the outcome back as one line, so a single table of inputs and expected
 * lines covers word splitting, quoting, redirections, operators and the wording of errors. The
 * brackets around words make their boundaries visible, including those of empty words.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "case_table/case_table.hpp"
#include "shell_syntax/parser.hpp"

namespace shell_syntax {
namespace {

// A parse written back as one line: each command as program and args in
// brackets, its assignments, redirections and operator; or the refusal's text.
std::string describe(std::string_view text)
{
    ParseOutcome outcome = parse_command_line(text);
    // A refusal is the whole outcome: there is no list of the commands that came before the faulty
    // part.
    if (auto* refusal = std::get_if<CommandRefusal>(&outcome))
        return "! " + refusal_text(*refusal);
    std::string out;
    // The list of commands is the first alternative, and a refusal has already returned. `outcome`
    // is a named variable so that the list stays alive throughout the loop.
    for (const ParsedCommand& command : std::get<0>(outcome)) {
        for (const EnvAssignment& a : command.assignments)
            out += a.name + "=" + a.value + " ";
        out += "[" + command.program + "]";
        for (const std::string& arg : command.args)
            out += "[" + arg + "]";
        // Redirections are printed after the words wherever they were written, so `>out.txt ls`
        // gives `[ls] >[out.txt]`.
        for (const Redirection& r : command.redirections)
            out += " " + std::string(redirect_sign(r.kind)) + "[" + r.target + "]";
        // Holds the operator that follows the command. It can be set on the last command too: `ls
        // &&` gives `[ls] && `, with the space at the end.
        if (command.then)
            out += " " + std::string(operator_sign(*command.then)) + " ";
    }
    return out;
}

// The dollar sign alone decides, so `$(date)` is expected to give this text and not the one for
// command substitution.
constexpr std::string_view variable = "! refused variable expansion: the value would decide what runs, so the "
                                      "written command and the real one could differ";
// Expected for backquotes, also inside double quotes, and for an unquoted parenthesis as in `echo
// a(b)`.
constexpr std::string_view substitution = "! refused command substitution: it runs a command to produce part of "
                                          "another one, which cannot be reviewed in advance";
constexpr std::string_view process = "! refused process substitution: it runs a second command whose output "
                                     "becomes a filename";
constexpr std::string_view assignment = "! refused environment assignment: only LANG and LC_ALL may be set, because "
                                        "anything else changes how the command behaves without changing how it reads";

// Single quotes make `$HOME` literal but do not protect `%A%`, which is refused inside them too.
// Percent signs count only as a pair around a name, so `100%`, `%%` and `%a b%` pass as plain
// text. Within double quotes a backslash escapes the quote, which is why `"C:\My Files\"` never
// closes.
TEST(Parser, ReadsTheLiteralSubsetAndRefusesWhatRunTimeWouldDecide)
{
    const std::string unterminated_double = "! could not read the command: unterminated double quote";
    const std::string no_filename = "! could not read the command: a redirection with no filename after it";
    const std::string no_command = "! could not read the command: no command given";
    const std::string bare = "! could not read the command: an assignment or redirection with no command";
    // A digit belongs to a redirection only when it stands alone before the sign: `2>>c` redirects
    // errors, while `x2>a` is the word `x2` and a plain output redirection. `2>&1` is accepted and
    // leaves nothing in the parse, but with text attached, as in `2>&1x`, it is refused. A line
    // break acts as `;`, and separators with no command before them are skipped where `&&` is an
    // error.
    const case_table::TextCase cases[] = {
        {"ls -la | grep x", "[ls][-la] | [grep][x]"},
        {R"(echo "a \"b\" c")", R"([echo][a "b" c])"},
        {"echo 'it''s'", "[echo][its]"},
        {"echo \"\"", "[echo][]"},
        {"echo ''", "[echo][]"},
        {"echo '(x)' \"(y)\"", "[echo][(x)][(y)]"},
        {"echo a(b)", substitution},
        {"echo '$HOME'", "[echo][$HOME]"},
        {"echo $HOME", variable},
        {"echo \"$HOME\"", variable},
        {"echo $(date)", variable},
        {"echo `date`", substitution},
        {"echo \"`date`\"", substitution},
        {"echo %PATH%", variable},
        {"echo '%A%b'", variable},
        {"echo 100% %% '%a b%'", "[echo][100%][%%][%a b%]"},
        {R"(dir C:\Users\me)", R"([dir][C:\Users\me])"},
        {R"(dir "C:\My Files\")", unterminated_double},
        {"build.bat 2>&1", "[build.bat]"},
        {"build.bat 2>&1x", no_filename},
        {"build.bat 2>&1 | tail", "[build.bat] | [tail]"},
        {"ls 2>err.txt >>out.txt", "[ls] 2>[err.txt] >>[out.txt]"},
        {">out.txt ls", "[ls] >[out.txt]"},
        {"ls 1>a 1>>b 2>>c <d", "[ls] >[a] >>[b] 2>>[c] <[d]"},
        {"ls x2>a", "[ls][x2] >[a]"},
        {"ls >", no_filename},
        {"ls > ;", no_filename},
        {"cat << EOF", "! could not read the command: two redirections with no filename between them"},
        {"diff <(ls) x", process},
        {"tee >(x)", process},
        {"; ls", "[ls]"},
        {"&& ls", "! could not read the command: an operator with no command before it"},
        {"ls &&", "[ls] && "},
        {"a && b || c ; d |& e & f\ng", "[a] && [b] || [c] ; [d] |& [e] & [f] ; [g]"},
        {"LANG=C ls", "LANG=C [ls]"},
        {"LC_ALL=x=y ls FOO=1", "LC_ALL=x=y [ls][FOO=1]"},
        {"FOO=1 ls", assignment},
        {"LANG=C", bare},
        {"> out.txt", bare},
        {"", no_command},
        {" \t ", no_command},
        {";;", no_command},
        {"FOO=1 ls; echo \"x", unterminated_double},
        {"echo 'x", "! could not read the command: unterminated single quote"},
        {"echo a\u00a0b\u3000c", "[echo][a][b][c]"},
        {"echo ~ * ? [a] {b} # =", "[echo][~][*][?][[a]][{b}][#][=]"},
        // The shell would read \' as a quote and run `rm`; here it is one argument.
        {"echo \\' ; rm -rf x ; echo \\'", "[echo][\\ ; rm -rf x ; echo \\]"},
    };
    // The row `FOO=1 ls; echo "x` fixes which error wins: the open quote at the end is reported
    // and not the assignment before it, so quoting is settled for the whole text first.
    case_table::expect_each(describe, cases);
}

}  // namespace
}  // namespace shell_syntax
