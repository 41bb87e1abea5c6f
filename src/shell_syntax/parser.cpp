/*
 * Turns shell text into a list of commands, or into the first refusal met. The lexer scans the
 * text once, removing quotes and emitting words, operators and redirection signs; grouping then
 * collects the words and redirections up to an operator, and a last step splits leading
 * assignments from the program and its arguments. A refusal at one stage keeps the later ones from
 * running. Nothing is expanded: a variable or substitution ends the parse instead.
 */
#include "shell_syntax/parser.hpp"

#include <cstddef>
#include <utility>

#include "text/utf8.hpp"
#include "text/white_space.hpp"

namespace shell_syntax {

std::string_view redirect_sign(RedirectKind kind)
{
    switch (kind) {
    case RedirectKind::out:
        return ">";
    case RedirectKind::append:
        return ">>";
    case RedirectKind::err_out:
        return "2>";
    case RedirectKind::err_append:
        return "2>>";
    case RedirectKind::in:
        break;
    }
    return "<";
}

std::string_view operator_sign(Operator op)
{
    switch (op) {
    case Operator::and_then:
        return "&&";
    case Operator::or_else:
        return "||";
    case Operator::sequence:
        return ";";
    case Operator::pipe:
        return "|";
    case Operator::pipe_all:
        return "|&";
    case Operator::background:
        break;
    }
    return "&";
}

namespace {

constexpr refusal::Refused variable_expansion{
    "variable expansion", "the value would decide what runs, so the written command and the real one could differ"};
constexpr refusal::Refused command_substitution{
    "command substitution", "it runs a command to produce part of another one, which cannot be reviewed in advance"};
constexpr refusal::Refused process_substitution{"process substitution",
                                                "it runs a second command whose output becomes a filename"};
constexpr refusal::Refused environment_assignment{
    "environment assignment",
    "only LANG and LC_ALL may be set, because anything else changes how the command behaves without changing how it "
    "reads"};

// `kind` says which other field counts; the rest keep their defaults.
struct Token {
    enum class Kind { word, op, redirect } kind;
    std::string word;
    Operator op = Operator::sequence;
    RedirectKind redirect = RedirectKind::out;
};

bool is_name_start(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool is_name_char(char c) { return is_name_start(c) || (c >= '0' && c <= '9'); }

// '%', one or more of [A-Za-z0-9_], '%', anywhere in the word.
bool holds_windows_variable(std::string_view word)
{
    // The search resumes one past the last `%` tried, so `%%PATH%` is found: the first `%` has an
    // empty name, the second starts `PATH`. A lone `%`, as in `50%`, is no variable.
    for (std::size_t start = word.find('%'); start != std::string_view::npos; start = word.find('%', start + 1)) {
        std::size_t end = start + 1;
        while (end < word.size() && is_name_char(word[end]))
            ++end;
        if (end > start + 1 && end < word.size() && word[end] == '%')
            return true;
    }
    return false;
}

// Stage 1: the whole text into words, operators and redirection signs.
class Lexer {
public:
    explicit Lexer(std::string_view text)
        : text_(text)
    {
    }

    std::optional<CommandRefusal> run()
    {
        while (at_ < text_.size() && !refusal_)
            step();
        // The last word has no separator after it to end it. This call can refuse too, so the
        // result is read afterwards.
        if (!refusal_)
            end_word();
        return std::move(refusal_);
    }

    std::vector<Token> tokens;

private:
    // The character at `at`; a byte that does not begin a UTF-8 sequence counts as one character.
    text::CodePoint char_at(std::size_t at) const
    {
        if (auto decoded = text::decode_utf8_at(text_, at))
            return *decoded;
        return {U'\uFFFD', 1};
    }
    // Past the end it gives a null byte, which equals none of the signs looked for, so callers can
    // look ahead without a bounds check.
    char byte_at(std::size_t at) const { return at < text_.size() ? text_[at] : '\0'; }

    // Handles the character at `at_` and moves past it. A refusal may leave `at_` in place, which
    // does not loop because `run` checks `refusal_` before another step.
    void step()
    {
        text::CodePoint c = char_at(at_);
        switch (c.value) {
        case U'\n':
        case U';':
            end_word();
            push_op(Operator::sequence, 1);
            return;
        case U'&':
            end_word();
            if (byte_at(at_ + 1) == '&')
                push_op(Operator::and_then, 2);
            else
                push_op(Operator::background, 1);
            return;
        case U'|':
            end_word();
            if (byte_at(at_ + 1) == '&')
                push_op(Operator::pipe_all, 2);
            else if (byte_at(at_ + 1) == '|')
                push_op(Operator::or_else, 2);
            else
                push_op(Operator::pipe, 1);
            return;
        case U'<':
            if (byte_at(at_ + 1) == '(')
                return refuse(process_substitution);
            // `<<` yields two of these signs in a row, which `group` refuses, so here-documents do
            // not get through.
            end_word();
            push_redirect(RedirectKind::in);
            ++at_;
            return;
        case U'>':
            return read_output_sign();
        case U'$':
            return refuse(variable_expansion);
        case U'`':
        case U'(':
            return refuse(command_substitution);
        case U'\'':
            return read_single_quoted();
        case U'"':
            return read_double_quoted();
        // A backslash outside quotes has no case of its own and stays in the word as written.
        default:
            if (text::is_white_space(c.value))
                end_word();
            else
                append(c);
            at_ += c.length;
        }
    }

    // Reads `>` or `>>`, with a stream number if `1` or `2` is glued to its front. `ls 2>f` still
    // has `2` in `word_` and sends standard error to `f`; in `ls 2 >f` the space has already ended
    // that word, so `2` stays an argument.
    void read_output_sign()
    {
        if (byte_at(at_ + 1) == '(')
            return refuse(process_substitution);
        ++at_;
        bool standard_error = false;
        if (started_ && word_ == "2") {
            // `at_` is just past the `>` here. The check after `&1` keeps `2>&12` from being read
            // as `2>&1` with a stray 2.
            if (byte_at(at_) == '&' && byte_at(at_ + 1) == '1' && ends_merge(at_ + 2)) {
                // "2>&1" is dropped whole: the run keeps both streams anyway.
                discard_word();
                at_ += 2;
                return;
            }
            discard_word();
            standard_error = true;
        } else if (started_ && word_ == "1") {
            discard_word();
        } else {
            end_word();
            if (refusal_)
                return;
        }
        bool appending = byte_at(at_) == '>';
        if (appending)
            ++at_;
        if (standard_error)
            push_redirect(appending ? RedirectKind::err_append : RedirectKind::err_out);
        else
            push_redirect(appending ? RedirectKind::append : RedirectKind::out);
    }

    bool ends_merge(std::size_t at) const
    {
        if (at >= text_.size())
            return true;
        char c = text_[at];
        if (c == '&' || c == ';' || c == '|')
            return true;
        return text::is_white_space(char_at(at).value);
    }

    void read_single_quoted()
    {
        // Set even for `''`, which is a word with no characters.
        started_ = true;
        std::size_t close = text_.find('\'', at_ + 1);
        if (close == std::string_view::npos)
            return refuse(refusal::Unreadable{"unterminated single quote"});
        // Copied raw, so `$`, a backtick or `;` between single quotes is plain text.
        word_.append(text_.substr(at_ + 1, close - at_ - 1));
        at_ = close + 1;
    }

    // Operators and spaces are plain text in here, but `$` and a backtick are still refused. `\"`
    // is the one escape; another backslash is kept as it stands.
    void read_double_quoted()
    {
        started_ = true;
        ++at_;
        while (true) {
            if (at_ >= text_.size())
                return refuse(refusal::Unreadable{"unterminated double quote"});
            text::CodePoint c = char_at(at_);
            if (c.value == U'"') {
                ++at_;
                return;
            }
            if (c.value == U'\\' && byte_at(at_ + 1) == '"') {
                word_ += '"';
                at_ += 2;
                continue;
            }
            if (c.value == U'$')
                return refuse(variable_expansion);
            if (c.value == U'`')
                return refuse(command_substitution);
            append(c);
            at_ += c.length;
        }
    }

    // Copies the source bytes, not the decoded value, so a byte that is not UTF-8 reaches the word
    // unchanged.
    void append(text::CodePoint c)
    {
        word_.append(text_.substr(at_, c.length));
        started_ = true;
    }

    // Does nothing between words, so it can be called at any separator. The variable check sees
    // the word after quote removal, so `'%PATH%'` is refused as well.
    void end_word()
    {
        if (!started_)
            return;
        if (holds_windows_variable(word_))
            return refuse(variable_expansion);
        tokens.push_back({Token::Kind::word, std::move(word_)});
        // The move leaves `word_` unspecified; clearing it makes it usable for the next word.
        discard_word();
    }

    void discard_word()
    {
        word_.clear();
        started_ = false;
    }

    // `length` is the operator's size in bytes. Does nothing if the `end_word` before it refused.
    void push_op(Operator op, std::size_t length)
    {
        if (refusal_)
            return;
        tokens.push_back({Token::Kind::op, {}, op});
        at_ += length;
    }

    void push_redirect(RedirectKind kind)
    {
        if (refusal_)
            return;
        tokens.push_back({Token::Kind::redirect, {}, Operator::sequence, kind});
    }

    void refuse(CommandRefusal refusal)
    {
        if (!refusal_)
            refusal_ = std::move(refusal);
    }

    std::string_view text_;
    std::size_t at_ = 0;
    std::string word_;
    // Tells an empty quoted word from no word at all, which `word_.empty()` cannot.
    bool started_ = false;
    std::optional<CommandRefusal> refusal_;
};

// A name of letters, digits and `_` not starting with a digit, then `=`: `LC_ALL=C` and `A=` pass;
// `=x`, `1a=x` and `a-b=x` do not.
bool is_assignment(std::string_view word)
{
    std::size_t equals = word.find('=');
    if (equals == std::string_view::npos || equals == 0 || !is_name_start(word[0]))
        return false;
    for (std::size_t i = 1; i < equals; ++i)
        if (!is_name_char(word[i]))
            return false;
    return true;
}

// Stage 3: one command from its words and redirections.
ParseOutcome build_command(std::vector<std::string>& words, std::vector<Redirection>& redirections,
                           std::optional<Operator> then)
{
    ParsedCommand command;
    std::size_t first = 0;
    // Only leading words count as assignments: in `make CC=gcc` the second word is an argument.
    for (; first < words.size() && is_assignment(words[first]); ++first) {
        std::string_view word = words[first];
        std::size_t equals = word.find('=');
        std::string_view name = word.substr(0, equals);
        if (name != "LANG" && name != "LC_ALL")
            return environment_assignment;
        command.assignments.push_back({std::string(name), std::string(word.substr(equals + 1))});
    }
    if (first == words.size())
        return refusal::Unreadable{"an assignment or redirection with no command"};
    command.program = std::move(words[first]);
    for (std::size_t i = first + 1; i < words.size(); ++i)
        command.args.push_back(std::move(words[i]));
    command.redirections = std::move(redirections);
    command.then = then;
    // The strings were moved from; both lists must be empty before `group` collects the next
    // command.
    words.clear();
    redirections.clear();
    return std::vector<ParsedCommand>{std::move(command)};
}

// Stage 2: tokens grouped into commands.
ParseOutcome group(std::vector<Token>& tokens)
{
    std::vector<ParsedCommand> commands;
    std::vector<std::string> words;
    std::vector<Redirection> redirections;
    std::optional<RedirectKind> pending;

    auto finish = [&](std::optional<Operator> then) -> std::optional<CommandRefusal> {
        ParseOutcome built = build_command(words, redirections, then);
        if (auto* refusal = std::get_if<CommandRefusal>(&built))
            return std::move(*refusal);
        commands.push_back(std::move(std::get<0>(built).front()));
        return std::nullopt;
    };

    for (Token& token : tokens) {
        switch (token.kind) {
        case Token::Kind::word:
            // The word after a sign is its target wherever it stands, so `>f ls` gives the program
            // `ls` and the target `f`.
            if (pending) {
                redirections.push_back({std::move(token.word), *pending});
                pending.reset();
            } else {
                words.push_back(std::move(token.word));
            }
            break;
        case Token::Kind::redirect:
            if (pending)
                return refusal::Unreadable{"two redirections with no filename between them"};
            pending = token.redirect;
            break;
        case Token::Kind::op:
            if (pending)
                return refusal::Unreadable{"a redirection with no filename after it"};
            // Empty statements are skipped, so blank lines and `ls;;` parse, while `&& ls` and `ls
            // | | wc` are refused.
            if (words.empty() && redirections.empty()) {
                if (token.op == Operator::sequence)
                    break;
                return refusal::Unreadable{"an operator with no command before it"};
            }
            if (auto refusal = finish(token.op))
                return std::move(*refusal);
            break;
        }
    }
    if (pending)
        return refusal::Unreadable{"a redirection with no filename after it"};
    // The last command may have no operator after it; its `then` stays empty.
    if (!words.empty() || !redirections.empty())
        if (auto refusal = finish(std::nullopt))
            return std::move(*refusal);
    // Reached with empty text, or with nothing but spaces, newlines and `;`.
    if (commands.empty())
        return refusal::Unreadable{"no command given"};
    return commands;
}

}  // namespace

ParseOutcome parse_command_line(std::string_view text)
{
    // Tokens and commands own their strings, so the parsed commands do not depend on `text`
    // staying alive.
    Lexer lexer(text);
    if (auto refusal = lexer.run())
        return std::move(*refusal);
    return group(lexer.tokens);
}

}  // namespace shell_syntax
