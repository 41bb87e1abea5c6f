#pragma once
// Base64 in the two forms the program speaks: the URL-safe alphabet without
// padding (the local store's nonces, ciphertexts and vault key) and the
// standard alphabet with "=" padding (collaboration frames, updater files).
//
// Decoding is strict: only the form's alphabet, no white space, the padding
// exactly as the form has it, no length that cannot come from whole bytes, and
// zero bits left over in the last character.
//
//   std::string text = base64::encode(bytes, base64::url_safe_unpadded);
//   std::string bytes;
//   if (!base64::decode(text, base64::url_safe_unpadded, bytes)) ...
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace base64 {

enum class Alphabet : std::uint8_t { standard, url_safe };

struct Form {
    Alphabet alphabet;
    bool padded;
};

inline constexpr Form url_safe_unpadded{Alphabet::url_safe, false};
inline constexpr Form standard_padded{Alphabet::standard, true};

// Characters of the encoding of `byte_count` bytes.
constexpr std::size_t encoded_length(std::size_t byte_count, Form form)
{
    return form.padded ? (byte_count + 2) / 3 * 4 : (byte_count * 4 + 2) / 3;
}

std::string encode(std::span<const std::uint8_t> bytes, Form form);
inline std::string encode(std::string_view bytes, Form form)
{
    return encode(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), form);
}

// Replaces the content of `out`, so that callers can reuse one buffer; false
// (with `out` empty) when the text is refused.
bool decode(std::string_view text, Form form, std::string& out);
std::optional<std::string> decode(std::string_view text, Form form);

}  // namespace base64
