/*
 * Checks, decodes, encodes and cuts UTF-8 text. Decoding, validation and lossy repair all rest on
 * `sequence_at`, which measures the sequence at a position and says whether it is well formed, so
 * they agree on what is valid. The Latin-1 conversions and `first_characters` build on the
 * functions for a single character. Results returned as views point into the caller's text.
 */
#include "text/utf8.hpp"

#include <cstdint>
#include <cstring>

namespace text {
namespace {

constexpr std::string_view replacement = "\xEF\xBF\xBD";

// The bytes at the start of `bytes` that belong to one sequence, and whether
// they make a whole well-formed one; a broken sequence is its longest prefix
// that could have begun a valid one, at least one byte.
struct Sequence {
    std::size_t length;
    bool valid;
};

// Needs at least one available byte, since the lead is read unchecked. E2 82 41 gives length 2 and
// invalid: 41 does not fit, so it is left to start the next sequence.
Sequence sequence_at(const unsigned char* p, std::size_t available)
{
    unsigned char lead = p[0];
    if (lead < 0x80)
        return {1, true};
    std::size_t length = 0;
    // Only the second byte's range varies: after E0 or F0 a lower value would be an overlong form,
    // after ED a higher one a surrogate, and after F4 a higher one a value above U+10FFFF.
    unsigned char low = 0x80, high = 0xBF;  // the allowed range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        // 80 to BF cannot lead, C0 and C1 could only begin overlong forms, and F5 and up would
        // exceed U+10FFFF.
        return {1, false};
    }
    std::size_t i = 1;
    for (; i < length && i < available; ++i) {
        unsigned char next = p[i];
        bool fits = i == 1 ? (next >= low && next <= high) : (next >= 0x80 && next <= 0xBF);
        if (!fits)
            break;
    }
    return {i, i == length};
}

const unsigned char* bytes_of(std::string_view text) { return reinterpret_cast<const unsigned char*>(text.data()); }

}  // namespace

std::optional<CodePoint> decode_utf8_at(std::string_view text, std::size_t offset)
{
    if (offset >= text.size())
        return std::nullopt;
    const unsigned char* p = bytes_of(text) + offset;
    Sequence sequence = sequence_at(p, text.size() - offset);
    if (!sequence.valid)
        return std::nullopt;
    if (sequence.length == 1)
        return CodePoint{p[0], 1};
    // The shift leaves the lead's payload bits: masks 1F, 0F and 07 for lengths 2, 3 and 4. For E2
    // 82 AC the value goes 2, 82, 20AC in hex.
    char32_t value = p[0] & (0x7F >> sequence.length);
    for (std::size_t i = 1; i < sequence.length; ++i)
        value = (value << 6) | (p[i] & 0x3F);
    return CodePoint{value, sequence.length};
}

bool is_valid_utf8(std::string_view text)
{
    const unsigned char* p = bytes_of(text);
    const unsigned char* end = p + text.size();
    while (p < end) {
        // Eight ASCII bytes at a time: the common case for keys and most text.
        if (end - p >= 8) {
            std::uint64_t block;
            std::memcpy(&block, p, 8);
            // A top bit set in one of the eight bytes sends just the next sequence through the
            // full check; then blocks are tried again.
            if ((block & 0x8080808080808080ULL) == 0) {
                p += 8;
                continue;
            }
        }
        Sequence sequence = sequence_at(p, static_cast<std::size_t>(end - p));
        if (!sequence.valid)
            return false;
        p += sequence.length;
    }
    return true;
}

std::size_t ascii_prefix_length(std::string_view text)
{
    // Whole blocks folded together first, so that the compiler can use its widest registers.
    constexpr std::size_t block = 64;
    const unsigned char* p = bytes_of(text);
    std::size_t i = 0;
    for (; i + block <= text.size(); i += block) {
        unsigned char folded = 0;
        for (std::size_t j = 0; j < block; ++j)
            folded |= p[i + j];
        // The block holds a non-ASCII byte somewhere; the loop below finds where, and also covers
        // a tail shorter than 64 bytes.
        if (folded & 0x80)
            break;
    }
    while (i < text.size() && p[i] < 0x80)
        ++i;
    return i;
}

void append_utf8(std::string& out, char32_t code_point)
{
    if (code_point < 0x80) {
        out += static_cast<char>(code_point);
    } else if (code_point < 0x800) {
        out += static_cast<char>(0xc0 | (code_point >> 6));
        out += static_cast<char>(0x80 | (code_point & 0x3f));
    } else if (code_point < 0x10000) {
        out += static_cast<char>(0xe0 | (code_point >> 12));
        out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (code_point & 0x3f));
    } else {
        out += static_cast<char>(0xf0 | (code_point >> 18));
        out += static_cast<char>(0x80 | ((code_point >> 12) & 0x3f));
        out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (code_point & 0x3f));
    }
}

std::string lossy_utf8(std::string_view bytes)
{
    if (is_valid_utf8(bytes))
        return std::string(bytes);
    std::string out;
    out.reserve(bytes.size() + 8);
    const unsigned char* p = bytes_of(bytes);
    std::size_t i = 0;
    while (i < bytes.size()) {
        Sequence sequence = sequence_at(p + i, bytes.size() - i);
        if (sequence.valid)
            out.append(bytes.substr(i, sequence.length));
        else
            out.append(replacement);
        // A broken sequence is skipped as a whole, so E2 82 41 becomes one U+FFFD and then "A".
        i += sequence.length;
    }
    return out;
}

std::string encode_utf8(std::u32string_view code_points)
{
    std::string out;
    // Same byte layout as `append_utf8`, so a change to one belongs in the other.
    for (char32_t c : code_points) {
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

std::string_view first_characters(std::string_view text, std::size_t count)
{
    std::size_t offset = 0;
    for (std::size_t taken = 0; taken < count && offset < text.size(); ++taken) {
        auto point = decode_utf8_at(text, offset);
        // Moves a single byte past a failed decode, so a cut-off E2 82 counts as two characters
        // here, though `lossy_utf8` makes one U+FFFD of it.
        offset += point ? point->length : 1;
    }
    return text.substr(0, offset);
}

std::string utf8_from_latin1(std::string_view latin1)
{
    std::string out;
    out.reserve(latin1.size());
    // Without the cast, a negative `char` would widen to a huge code point; E9 comes out as C3 A9.
    for (char c : latin1)
        append_utf8(out, static_cast<unsigned char>(c));
    return out;
}

std::string latin1_from_utf8(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t offset = 0; offset < utf8.size();) {
        auto point = decode_utf8_at(utf8, offset);
        if (!point) {
            out += '?';
            ++offset;
            continue;
        }
        out += point->value <= 0xff ? static_cast<char>(point->value) : '?';
        offset += point->length;
    }
    return out;
}

std::string_view utf8_prefix(std::string_view text, std::size_t bytes)
{
    if (text.size() <= bytes)
        return text;
    std::size_t end = bytes;
    // `text[end]` is the first byte left out; while it is a continuation byte, the cut lies inside
    // a character. For 61 E2 82 AC and a limit of 3, `end` goes from 3 to 1 and just 61 remains.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

}  // namespace text
