/*
 * Decides which links may be opened outside the program. external_url_to_open trims white space
 * from both ends, then accepts http, https and mailto URLs that hold no control character.
 * Trimming and the control check both walk the text as UTF-8 through decode_at, and no state is
 * kept between calls.
 */
#include "app/external_url.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

#include <fmt/format.h>

namespace app {
namespace {

bool is_unicode_space(char32_t c) {
  static constexpr std::array<char32_t, 12> singles{0x20, 0x85, 0xA0, 0x1680, 0x2028, 0x2029,
                                                    0x202F, 0x205F, 0x3000, 0x09, 0x0A, 0x0B};
  return (c >= 0x09 && c <= 0x0D) || (c >= 0x2000 && c <= 0x200A) ||
         std::find(singles.begin(), singles.end(), c) != singles.end();
}

struct Decoded {
  char32_t code_point;
  std::size_t length;
};

std::optional<Decoded> decode_at(std::string_view text, std::size_t i) {
  auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(text[k]); };
  std::uint8_t lead = byte(i);
  // The lead byte's high bits give the length: 0xE2 >> 4 is 0xE, so three bytes. A lone
  // continuation byte such as 0x80 matches no case and gives 0.
  std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
  if (length == 0 || i + length > text.size()) return std::nullopt;
  // Strips the length bits from the lead byte, then each continuation byte adds six bits: E2 80 83
  // goes 0x2, 0x80, 0x2003.
  char32_t c = length == 1 ? lead : lead & (0x7F >> length);
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return std::nullopt;
    c = (c << 6) | (byte(i + k) & 0x3F);
  }
  return Decoded{c, length};
}

// Length in bytes of the white space that starts at `i`, 0 if none.
std::size_t space_at(std::string_view text, std::size_t i) {
  auto decoded = decode_at(text, i);
  return decoded && is_unicode_space(decoded->code_point) ? decoded->length : 0;
}

bool has_control_character(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    auto decoded = decode_at(text, i);
    if (!decoded) {
      // A byte that can't be decoded is stepped over alone, so the scan still advances and checks
      // what follows.
      ++i;
      continue;
    }
    char32_t c = decoded->code_point;
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return true;
    i += decoded->length;
  }
  return false;
}

bool starts_with_ignoring_ascii_case(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  // Only `text` is lowered, so `prefix` must be given in lower case.
  return std::equal(prefix.begin(), prefix.end(), text.begin(), [](char p, char t) {
    return p == ((t >= 'A' && t <= 'Z') ? static_cast<char>(t - 'A' + 'a') : t);
  });
}

}  // namespace

std::string_view trim_unicode_space(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t length = space_at(text, start);
    if (length == 0) break;
    start += length;
  }
  std::size_t end = text.size();
  while (end > start) {
    // Step back over one code point: continuation bytes, then its lead byte.
    std::size_t lead = end - 1;
    while (lead > start && (static_cast<std::uint8_t>(text[lead]) & 0xC0) == 0x80) --lead;
    std::size_t length = space_at(text, lead);
    // The decoded space must reach exactly to `end`; in 20 80 the space covers one byte of two, so
    // trimming stops.
    if (length == 0 || lead + length != end) break;
    end = lead;
  }
  return text.substr(start, end - start);
}

std::expected<std::string, std::string> external_url_to_open(std::string_view url) {
  std::string_view trimmed = trim_unicode_space(url);
  bool web_or_mail = starts_with_ignoring_ascii_case(trimmed, "http://") ||
                     starts_with_ignoring_ascii_case(trimmed, "mailto:") ||
                     starts_with_ignoring_ascii_case(trimmed, "https://");
  // Checked after trimming: a newline at the end is already gone, one inside the URL refuses it.
  if (!web_or_mail || has_control_character(trimmed))
    return std::unexpected(fmt::format("refused to open non-web URL: {}", url));
  return std::string(trimmed);
}

}  // namespace app
