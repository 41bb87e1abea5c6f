#include "records/text.hpp"

#include <algorithm>
#include <optional>

namespace records {
namespace {

struct Decoded {
  char32_t code_point;
  std::size_t length;
};

bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Decodes the UTF-8 sequence that starts at `text[0]`; nothing for malformed input.
std::optional<Decoded> decode_first(std::string_view text) {
  if (text.empty()) return std::nullopt;
  const auto lead = static_cast<unsigned char>(text[0]);
  std::size_t length = 0;
  char32_t code_point = 0;
  if (lead < 0x80) return Decoded{lead, 1};
  if ((lead & 0xE0) == 0xC0) {
    length = 2;
    code_point = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    code_point = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    code_point = lead & 0x07;
  } else {
    return std::nullopt;
  }
  if (text.size() < length) return std::nullopt;
  for (std::size_t i = 1; i < length; ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (!is_continuation(byte)) return std::nullopt;
    code_point = (code_point << 6) | (byte & 0x3F);
  }
  return Decoded{code_point, length};
}

// The length of the UTF-8 sequence that ends the text, found by walking back
// over continuation bytes; 1 when the tail is malformed.
std::size_t last_sequence_length(std::string_view text) {
  std::size_t length = 1;
  while (length < 4 && length < text.size() &&
         is_continuation(static_cast<unsigned char>(text[text.size() - length]))) {
    ++length;
  }
  return length;
}

bool starts_with_white_space(std::string_view text, std::size_t& length) {
  const auto decoded = decode_first(text);
  if (!decoded || !is_white_space(decoded->code_point)) return false;
  length = decoded->length;
  return true;
}

}  // namespace

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

std::string_view trim_white_space(std::string_view text) {
  std::size_t length = 0;
  while (starts_with_white_space(text, length)) text.remove_prefix(length);
  while (!text.empty()) {
    const auto tail = last_sequence_length(text);
    const auto decoded = decode_first(text.substr(text.size() - tail));
    if (!decoded || decoded->length != tail || !is_white_space(decoded->code_point)) break;
    text.remove_suffix(tail);
  }
  return text;
}

bool is_blank(std::string_view text) { return trim_white_space(text).empty(); }

std::string ascii_lower(std::string_view text) {
  std::string lowered(text);
  std::ranges::transform(lowered, lowered.begin(),
                         [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; });
  return lowered;
}

bool has_iso_date_shape(std::string_view text) {
  if (text.size() != 10) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool separator = i == 4 || i == 7;
    if (separator ? text[i] != '-' : (text[i] < '0' || text[i] > '9')) return false;
  }
  return true;
}

}  // namespace records
