/*
 * Turns a command's raw bytes into bounded, readable text and then into the message that reports
 * the run. Decoding comes first, so the later steps work on valid UTF-8; escape sequences go next,
 * so they use up none of the limits; lines are cut before bytes, so the byte limit holds for the
 * final text. The time-out, stop or exit note is added later, outside those limits.
 */
#include "agent_terminal/output_text.hpp"

#include <fmt/format.h>

#include <vector>

#include "text/lines.hpp"
#include "text/utf8.hpp"
#include "text/white_space.hpp"

namespace agent_terminal {
namespace {

constexpr char escape = '\x1b';

// ESC "[" ... final byte; ESC "]" ... BEL (or ESC, with a following "\" taken
// too); ESC and any other character; a lone ESC at the end.
std::string without_escape_sequences(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size()) {
        if (text[at] != escape) {
            out += text[at++];
            continue;
        }
        if (at + 1 >= text.size())
            break;
        char kind = text[at + 1];
        at += 2;
        if (kind == '[') {
            // Parameter bytes are skipped up to a final byte in 0x40 to 0x7e: in ESC "[31mred" the
            // 'm' ends the sequence and "red" stays. An unfinished sequence swallows the rest;
            // `at` may then pass the end by one, which the loop condition tolerates.
            while (at < text.size() && !(text[at] >= 0x40 && text[at] <= 0x7e))
                ++at;
            ++at;
        } else if (kind == ']') {
            while (at < text.size() && text[at] != '\x07' && text[at] != escape)
                ++at;
            if (at < text.size() && text[at] == escape) {
                ++at;
                if (at < text.size() && text[at] == '\\')
                    ++at;
            } else {
                ++at;
            }
        } else {
            // ESC and the character after it; a multi-byte character goes whole.
            auto c = text::decode_utf8_at(text, at - 1);
            // `at` already stands past the character's first byte, so a three-byte character needs
            // two more. Leaving those in would put stray continuation bytes in the output.
            at += c ? c->length - 1 : 0;
        }
    }
    return out;
}

std::string cut_lines(std::string text)
{
    constexpr std::size_t most = 2000, head = 800, tail = 1200;
    std::vector<std::string_view> lines = text::split_lines(text);
    if (lines.size() <= most)
        return text;
    std::string out;
    for (std::size_t i = 0; i < head; ++i)
        out.append(lines[i]).append(i + 1 < head ? "\n" : "");
    // With 2500 lines, 0 to 799 and 1300 to 2499 are kept and the marker says 500.
    out += fmt::format("\n\n[… {} lines truncated …]\n\n", lines.size() - most);
    for (std::size_t i = lines.size() - tail; i < lines.size(); ++i)
        out.append(lines[i]).append(i + 1 < lines.size() ? "\n" : "");
    return out;
}

bool is_continuation(char c) { return (static_cast<unsigned char>(c) & 0xc0) == 0x80; }

// The marker is 30 bytes, so 19988 + 30 + 29982 gives exactly 50000. The head end moves back and
// the tail start moves forward to a character boundary, so the result can only get shorter than
// that.
std::string cut_bytes(std::string text)
{
    constexpr std::size_t most = 50000, head = 19988, tail = 29982;
    if (text.size() <= most)
        return text;
    std::size_t head_end = head;
    while (head_end > 0 && is_continuation(text[head_end]))
        --head_end;
    std::size_t tail_start = text.size() - tail;
    while (tail_start < text.size() && is_continuation(text[tail_start]))
        ++tail_start;
    return text.substr(0, head_end) + "\n\n[… OUTPUT TRUNCATED …]\n\n" + text.substr(tail_start);
}

}  // namespace

std::string combine_command_output(std::string_view standard_output, std::string_view standard_error)
{
    std::string text = text::lossy_utf8(standard_output);
    if (!text::is_blank(standard_error)) {
        if (!text.empty() && !text.ends_with('\n'))
            text += '\n';
        text += text::lossy_utf8(standard_error);
    }
    if (text.find(escape) != std::string::npos)
        text = without_escape_sequences(text);
    return cut_bytes(cut_lines(std::move(text)));
}

std::string render_run_result(const CommandRunResult& result, std::int64_t time_limit_seconds)
{
    std::string text = text::is_blank(result.output) ? "(no output)" : result.output;
    // The first matching note wins: a run marked both timed out and cancelled is reported as timed
    // out. Exit code 0, or none at all, adds nothing.
    if (result.timed_out)
        text += fmt::format("\n\n[timed out after {}s and was stopped]", time_limit_seconds);
    else if (result.cancelled)
        text += "\n\n[stopped by the user]";
    else if (result.exit_code && *result.exit_code != 0)
        text += fmt::format("\n\n[exited with code {}]", *result.exit_code);
    return text;
}

}  // namespace agent_terminal
