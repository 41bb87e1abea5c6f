#pragma once
// Credential values typed by the user never reach an error text or a log line,
// even when the backend echoes them back in a refusal.
#include <cstddef>
#include <map>
#include <string>
#include <string_view>

namespace integrations {

inline constexpr std::string_view redaction_mark = "[redacted]";

// Values shorter than this are left alone: replacing every "e" or "ab" would
// shred the text around them and hide next to nothing.
inline constexpr std::size_t shortest_redacted_value = 4;

// The text with each value of the map (of at least the length above) replaced
// by the redaction mark. A JSON text has the values replaced inside its
// strings, where they stand decoded, and is written again; any other text has
// them replaced as they stand and as a JSON string writes them. One pass from
// the left: the longest value found at a place wins, and marks put in are not
// searched again.
std::string redact_values(std::string text, const std::map<std::string, std::string>& fields);

// True when the address may be opened as an authorisation page: https, with a
// host, and no white space or control characters.
bool is_authorisation_address(std::string_view address);

}  // namespace integrations
