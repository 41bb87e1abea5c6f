#pragma once
// The program's one UTF-8 decoder (and its encoder). Strict: no overlong forms, no surrogates,
// nothing above U+10FFFF, no cut-off sequence.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace text {

struct CodePoint {
    char32_t value;
    std::size_t length;  // bytes of its UTF-8 sequence
};

// The code point whose well-formed sequence starts at `offset`; nullopt for a
// byte that does not begin one.
std::optional<CodePoint> decode_utf8_at(std::string_view text, std::size_t offset);

bool is_valid_utf8(std::string_view text);
// How many bytes at the start of `text` are ASCII (none above 0x7F).
std::size_t ascii_prefix_length(std::string_view text);
// No byte above 0x7F: valid UTF-8 that every reader takes one byte a character.
inline bool is_ascii(std::string_view text) { return ascii_prefix_length(text) == text.size(); }

// The longest start of `text` that is at most `bytes` long and does not end
// inside a character's sequence.
std::string_view utf8_prefix(std::string_view text, std::size_t bytes);

// Appends the UTF-8 sequence of a code point (the caller keeps to U+10FFFF).
void append_utf8(std::string& out, char32_t code_point);

// `bytes` with each ill-formed sequence (the longest start of one that could
// still have become well formed, else one byte) replaced by one U+FFFD, so
// that bytes from outside can be shown or quoted.
std::string lossy_utf8(std::string_view bytes);

// The code points as UTF-8 (each assumed to be a valid scalar value).
std::string encode_utf8(std::u32string_view code_points);

// ISO 8859-1 text (the X11 STRING type, say) as UTF-8.
std::string utf8_from_latin1(std::string_view latin1);
// UTF-8 text as ISO 8859-1: a character beyond U+00FF, or a byte that begins
// no well-formed sequence, becomes a question mark.
std::string latin1_from_utf8(std::string_view utf8);

// The longest start of `text` holding at most `count` characters; a byte that
// begins no well-formed sequence counts as one character.
std::string_view first_characters(std::string_view text, std::size_t count);

}  // namespace text
