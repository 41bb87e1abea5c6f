/*
 * Runs the text commands: each takes a ToolContext and gives back output lines or a refusal. Where
 * a command accepts piped lines, they win over path operands; otherwise files are read through
 * read_tool_text or read_input_lines, while basename, dirname and echo work on the step's texts
 * alone. TRY hands a refusal straight back to the caller, so an unreadable file ends the command,
 * except in grep, which skips it. Nothing is kept between calls, and piped lines are read or
 * copied, not changed.
 */
#include "shell_tools/text_tools.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>

#include <fmt/format.h>

#include "result/try.hpp"
#include "shell_tools/tool_support.hpp"
#include "text/lines.hpp"
#include "text/unicode_case.hpp"
#include "text/utf8.hpp"
#include "text/white_space.hpp"

namespace shell_tools {
namespace {

namespace fs = std::filesystem;
using shell_syntax::refusal::Unreadable;

constexpr std::size_t default_line_count = 10;

std::unexpected<CommandRefusal> refuse(CommandRefusal refusal) { return std::unexpected(std::move(refusal)); }

void append_lines(Lines& lines, std::string_view text)
{
    // Each line is copied into its own string, because callers pass a temporary text that is gone
    // after the call.
    for (std::string_view line : text::split_lines(text))
        lines.emplace_back(line);
}

// An unsigned decimal with one optional "+"; none for anything else.
template <typename Number>
std::optional<Number> unsigned_number(std::string_view text)
{
    // from_chars takes no leading "+", so it is dropped here: "+5" gives 5, while "++5" and "-5"
    // give none.
    if (text.starts_with('+'))
        text.remove_prefix(1);
    Number value{};
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end check refuses a number with anything after it: "12x" parses as 12 but stops at the
    // x.
    if (text.empty() || error != std::errc{} || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// A missing, malformed or overflowing -n value falls back to the default instead of refusing; "0"
// is valid and keeps no lines.
std::size_t line_count_option(const PlannedStep& step)
{
    const StepOption* count = first_option(step, "-n");
    if (count == nullptr || !count->value)
        return default_line_count;
    return unsigned_number<std::size_t>(*count->value).value_or(default_line_count);
}

enum class End { head, tail };

Lines keep_end(Lines lines, std::size_t count, End end)
{
    // Clamping stops resize from padding with empty lines and keeps the tail's iterator arithmetic
    // in range: with 3 lines and a count of 10, all 3 stay.
    count = std::min(count, lines.size());
    if (end == End::head)
        lines.resize(count);
    else
        lines.erase(lines.begin(), lines.end() - static_cast<std::ptrdiff_t>(count));
    return lines;
}

// The count applies to each file separately and the results are joined without headings, so two
// long files with -n 3 give six lines.
ToolResult head_or_tail(const ToolContext& ctx, End end)
{
    std::size_t count = line_count_option(ctx.step);
    if (ctx.piped_input != nullptr)
        return keep_end(*ctx.piped_input, count, end);
    Lines output;
    for (const fs::path& path : targets_or_root(ctx)) {
        Lines lines;
        append_lines(lines, TRY(read_tool_text(path)));
        std::ranges::move(keep_end(std::move(lines), count, end), std::back_inserter(output));
    }
    return output;
}

// Counts the steps from white space (or the start) into a word, so "a  b" gives 2.
std::size_t word_count(std::string_view text)
{
    std::size_t words = 0;
    bool in_word = false;
    for (std::size_t at = 0; at < text.size();) {
        auto code_point = text::decode_utf8_at(text, at);
        bool blank = code_point && text::is_white_space(code_point->value);
        // A byte that does not decode advances by one and counts as part of a word, so the loop
        // always moves on.
        at += code_point ? code_point->length : 1;
        words += !blank && !in_word;
        in_word = !blank;
    }
    return words;
}

std::size_t line_feed_count(std::string_view text)
{
    std::size_t count = static_cast<std::size_t>(std::ranges::count(text, '\n'));
    // A last line without a line feed still counts: "a\nb" and "a\nb\n" both give 2, and empty
    // text gives 0.
    return count + (!text.empty() && !text.ends_with('\n'));
}

std::string_view trim_end(std::string_view line)
{
    std::string_view trimmed = text::trim_white_space(line);
    // An all-blank line returns early, since the subtraction below needs a view that points into
    // the line. For "  ab " the offset 2 plus the size 2 keeps "  ab", indent included.
    if (trimmed.empty())
        return {};
    return line.substr(0, static_cast<std::size_t>(trimmed.data() - line.data()) + trimmed.size());
}

// grep's test: a plain substring, optionally without regard to case.
class LineMatcher {
public:
    // The pattern is lowered once here and each line in matches(). The initializer must test the
    // parameter, because ignore_case_ is declared after pattern_ and is not set yet.
    LineMatcher(std::string pattern, bool ignore_case)
        : pattern_(ignore_case ? text::unicode_lower(pattern) : std::move(pattern))
        , ignore_case_(ignore_case)
    {
    }
    bool matches(std::string_view line) const
    {
        if (ignore_case_)
            return text::unicode_lower(line).find(pattern_) != std::string::npos;
        return line.find(pattern_) != std::string_view::npos;
    }

private:
    std::string pattern_;
    bool ignore_case_;
};

// Folders are expanded by walk_folder, which lists subfolders as well as files. Its path limit
// counts everything already in the shared list, so several folder targets draw on one allowance.
std::vector<fs::path> grep_files(const ToolContext& ctx)
{
    std::vector<fs::path> files;
    for (const fs::path& target : targets_or_root(ctx)) {
        if (is_folder(target))
            walk_folder(target, 0, files);
        else
            files.push_back(target);
    }
    return files;
}

// A line's numeric key for sort -n: the trimmed line read as a decimal
// floating-point number, or none.
std::optional<double> numeric_key(std::string_view line)
{
    std::string_view key = text::trim_white_space(line);
    bool negative = false;
    if (key.starts_with('+') || key.starts_with('-')) {
        negative = key.front() == '-';
        key.remove_prefix(1);
        // from_chars accepts a "-" of its own, so without this check "+-5" would be read as -5.
        if (key.starts_with('+') || key.starts_with('-'))
            return std::nullopt;
    }
    double value = 0;
    auto [end, error] = std::from_chars(key.data(), key.data() + key.size(), value, std::chars_format::general);
    if (key.empty() || error != std::errc{} || end != key.data() + key.size())
        return std::nullopt;
    return negative ? -value : value;
}

bool numeric_before(const std::optional<double>& a, const std::optional<double>& b)
{
    if (!a || !b)
        return a.has_value() && !b.has_value();
    // NaN goes after every other number. With a plain < it would seem equal to all of them, which
    // is not an ordering a sort can work with.
    if (std::isnan(*a) || std::isnan(*b))
        return !std::isnan(*a) && std::isnan(*b);
    return *a < *b;
}

Lines numeric_sort(Lines lines)
{
    std::vector<std::pair<std::optional<double>, std::string>> keyed;
    // std::move is only a cast here: the string is moved when the pair is built, after numeric_key
    // has read the line.
    for (std::string& line : lines)
        keyed.emplace_back(numeric_key(line), std::move(line));
    // Numbered lines come first, by value, and the stable sort keeps equal values in input order,
    // so "2.0" stays ahead of a later "2". Lines without a number follow in plain text order.
    std::ranges::stable_sort(keyed, [](const auto& a, const auto& b) {
        if (a.first && b.first)
            return numeric_before(a.first, b.first);
        if (a.first || b.first)
            return a.first.has_value();
        return a.second < b.second;
    });
    Lines sorted;
    for (auto& [key, line] : keyed)
        sorted.push_back(std::move(line));
    return sorted;
}

// The fields are views into the line, which must outlive them. There is always at least one, and a
// trailing delimiter adds an empty one: "a,b," gives "a", "b" and "".
std::vector<std::string_view> split_fields(std::string_view line, std::string_view delimiter)
{
    std::vector<std::string_view> fields;
    // An empty delimiter needs its own branch, since find would match at 0 forever. It splits into
    // characters with an empty field at each end: "ab" gives "", "a", "b", "", so field 2 is the
    // first character.
    if (delimiter.empty()) {
        fields.emplace_back();
        for (std::size_t at = 0; at < line.size();) {
            auto code_point = text::decode_utf8_at(line, at);
            std::size_t length = code_point ? code_point->length : 1;
            fields.push_back(line.substr(at, length));
            at += length;
        }
        fields.emplace_back();
        return fields;
    }
    for (;;) {
        std::size_t at = line.find(delimiter);
        fields.push_back(line.substr(0, at));
        if (at == std::string_view::npos)
            return fields;
        line.remove_prefix(at + delimiter.size());
    }
}

// Keeps the numbers in the order written, repeats included: "3,1,1" gives 3, 1, 1. An entry that
// is not a positive number is skipped, and only a list with none left is refused. Callers rely on
// every number being at least 1.
std::expected<std::vector<std::size_t>, CommandRefusal> cut_field_list(const PlannedStep& step)
{
    const StepOption* fields = first_option(step, "-f");
    if (fields == nullptr || !fields->value)
        return refuse(Unreadable{"cut needs -f to say which fields to keep"});
    std::vector<std::size_t> list;
    std::string_view rest = *fields->value;
    for (;;) {
        std::size_t comma = rest.find(',');
        auto number = unsigned_number<std::size_t>(text::trim_white_space(rest.substr(0, comma)));
        if (number && *number > 0)
            list.push_back(*number);
        if (comma == std::string_view::npos)
            break;
        rest.remove_prefix(comma + 1);
    }
    if (list.empty())
        return refuse(Unreadable{"cut -f expects field numbers, counting from 1"});
    return list;
}

// The text without its trailing separators, and where its last separator is.
struct SplitPath {
    std::string_view trimmed;
    std::size_t last_separator;
};

// The separator is looked up after trimming, so "a/b/" gives "a/b" with its separator at 1. Text
// made only of separators becomes empty, with npos.
SplitPath split_path_text(std::string_view text)
{
    while (!text.empty() && (text.back() == '/' || text.back() == '\\'))
        text.remove_suffix(1);
    return {text, text.find_last_of("/\\")};
}

}  // namespace

ToolResult run_cat(const ToolContext& ctx)
{
    const auto& paths = ctx.step.paths;
    Lines lines;
    for (const fs::path& path : paths) {
        if (paths.size() > 1)
            lines.push_back(fmt::format("== {} ==", display_relative(ctx.root, path)));
        append_lines(lines, TRY(read_tool_text(path)));
        // Headings count towards the limit. Exactly 5000 lines pass unmarked; beyond that the
        // output is cut to 5000 plus the marker, and the remaining files are not read.
        if (lines.size() > most_output_lines) {
            lines.resize(most_output_lines);
            lines.emplace_back("… truncated");
            break;
        }
    }
    return lines;
}

ToolResult run_head(const ToolContext& ctx) { return head_or_tail(ctx, End::head); }

ToolResult run_tail(const ToolContext& ctx) { return head_or_tail(ctx, End::tail); }

ToolResult run_grep(const ToolContext& ctx)
{
    if (ctx.step.texts.empty())
        return refuse(Unreadable{"grep needs something to search for"});
    LineMatcher matcher(ctx.step.texts.front(), has_option(ctx.step, "-i"));
    Lines found;
    if (ctx.piped_input != nullptr) {
        // Piped matches are passed on whole, with no path or number, so the next command sees the
        // original lines.
        for (const std::string& line : *ctx.piped_input)
            if (found.size() < most_output_lines && matcher.matches(line))
                found.push_back(line);
        return found;
    }
    for (const fs::path& path : grep_files(ctx)) {
        auto text = read_tool_text(path);
        // One unreadable entry must not end a search through a folder, so it is passed over
        // without a message.
        if (!text)
            continue;
        std::size_t number = 0;
        for (std::string_view line : text::split_lines(*text)) {
            ++number;
            if (!matcher.matches(line))
                continue;
            found.push_back(fmt::format("{}:{}: {}", display_relative(ctx.root, path), number, trim_end(line)));
            if (found.size() >= most_output_lines)
                return found;
        }
    }
    return found;
}

ToolResult run_wc(const ToolContext& ctx)
{
    if (ctx.piped_input != nullptr) {
        std::size_t words = 0;
        std::size_t bytes = 0;
        for (const std::string& line : *ctx.piped_input) {
            words += word_count(line);
            // The 1 stands for the line feed removed when the text was split: "ab" and "c" count
            // as 5 bytes.
            bytes += line.size() + 1;
        }
        return Lines{fmt::format("{} lines  {} words  {} bytes", ctx.piped_input->size(), words, bytes)};
    }
    Lines lines;
    for (const fs::path& path : targets_or_root(ctx)) {
        std::string text = TRY(read_tool_text(path));
        // The figures describe the text read_tool_text returned, so for a document or a file with
        // invalid UTF-8 the bytes can differ from the size on disk.
        lines.push_back(fmt::format("{}  {} lines  {} words  {} bytes", display_relative(ctx.root, path),
                                    line_feed_count(text), word_count(text), text.size()));
    }
    return lines;
}

// Numbering runs on across files, because read_input_lines joins them into one list.
ToolResult run_nl(const ToolContext& ctx)
{
    Lines input = TRY(read_input_lines(ctx));
    Lines numbered;
    for (std::size_t i = 0; i < input.size(); ++i)
        numbered.push_back(fmt::format("{:>6}  {}", i + 1, input[i]));
    return numbered;
}

ToolResult run_sort(const ToolContext& ctx)
{
    Lines lines = TRY(read_input_lines(ctx));
    if (has_option(ctx.step, "-n"))
        lines = numeric_sort(std::move(lines));
    else
        std::ranges::sort(lines);
    if (has_option(ctx.step, "-u")) {
        // unique drops only a line identical to the one before it, so it has to follow the sort.
        // It compares text even with -n: "2" and "2.0" both stay.
        auto repeated = std::ranges::unique(lines);
        lines.erase(repeated.begin(), repeated.end());
    }
    // Reversing comes last and turns the whole order round, so with -n the lines without a number
    // come first.
    if (has_option(ctx.step, "-r"))
        std::ranges::reverse(lines);
    return lines;
}

// Each pass covers one run of equal neighbours, from start up to but not including end. Equal
// lines further apart stay separate: a, a, b, a gives a, b, a, with counts 2, 1, 1.
ToolResult run_uniq(const ToolContext& ctx)
{
    Lines lines = TRY(read_input_lines(ctx));
    bool counted = has_option(ctx.step, "-c");
    Lines output;
    for (std::size_t start = 0; start < lines.size();) {
        std::size_t end = start + 1;
        while (end < lines.size() && lines[end] == lines[start])
            ++end;
        output.push_back(counted ? fmt::format("{:>7} {}", end - start, lines[start]) : lines[start]);
        start = end;
    }
    return output;
}

// Gives one output line per input line, with fields in the order -f lists them. A line without the
// delimiter is a single field, so -f 2 turns it into an empty line.
ToolResult run_cut(const ToolContext& ctx)
{
    std::string delimiter = "\t";
    if (const StepOption* option = first_option(ctx.step, "-d"); option != nullptr && option->value)
        delimiter = *option->value;
    std::vector<std::size_t> fields = TRY(cut_field_list(ctx.step));
    Lines lines = TRY(read_input_lines(ctx));
    Lines output;
    for (const std::string& line : lines) {
        std::vector<std::string_view> parts = split_fields(line, delimiter);
        std::string kept;
        bool first = true;
        for (std::size_t field : fields) {
            if (field > parts.size())
                continue;
            // A flag is used instead of testing kept for emptiness, because the first kept field
            // may itself be empty: "" and "b" must give ",b" with a comma delimiter.
            if (!first)
                kept += delimiter;
            kept += parts[field - 1];
            first = false;
        }
        output.push_back(std::move(kept));
    }
    return output;
}

ToolResult run_basename(const ToolContext& ctx)
{
    Lines lines;
    for (const std::string& text : ctx.step.texts) {
        auto [trimmed, separator] = split_path_text(text);
        // "a/b/" gives "b"; a name without a separator is returned as it is.
        lines.emplace_back(separator == std::string_view::npos ? trimmed : trimmed.substr(separator + 1));
    }
    return lines;
}

ToolResult run_dirname(const ToolContext& ctx)
{
    Lines lines;
    for (const std::string& text : ctx.step.texts) {
        auto [trimmed, separator] = split_path_text(text);
        bool none = separator == std::string_view::npos || separator == 0 || trimmed.empty();
        // "a/b/c/" gives "a/b", and a bare name gives ".".
        lines.emplace_back(none ? std::string_view(".") : trimmed.substr(0, separator));
    }
    return lines;
}

// Without operands the result is one empty line, not an empty list.
ToolResult run_echo(const ToolContext& ctx)
{
    std::string line;
    for (std::size_t i = 0; i < ctx.step.texts.size(); ++i) {
        if (i > 0)
            line += ' ';
        line += ctx.step.texts[i];
    }
    return Lines{std::move(line)};
}

}  // namespace shell_tools
