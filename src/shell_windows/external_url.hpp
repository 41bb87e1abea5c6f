#pragma once
// Which URLs `open_external` hands to the system: web and mail links only.
#include <expected>
#include <string>
#include <string_view>

namespace shell_windows {

// The URL to launch (trimmed), or the refusal text carrying the URL as received.
// A control character left after trimming refuses the URL: the opener must never see a line break
// or an escape sequence smuggled into an address.
std::expected<std::string, std::string> external_url_to_open(std::string_view url);

}  // namespace shell_windows
