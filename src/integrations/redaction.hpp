#pragma once
// Credential values typed by the user never reach an error text or a log line,
// even when the backend echoes them back in a refusal.
#include <map>
#include <string>

namespace integrations {

inline constexpr std::string_view redaction_mark = "[redacted]";

// The text with every non-empty value of the map, as it is and as it is written
// inside a JSON string, replaced by the redaction mark.
std::string redact_values(std::string text, const std::map<std::string, std::string>& fields);

// True when the address may be opened as an authorisation page: https, with a
// host, and no white space or control characters.
bool is_authorisation_address(std::string_view address);

}  // namespace integrations
