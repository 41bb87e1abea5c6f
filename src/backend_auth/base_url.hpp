#pragma once
// The shape of a backend base URL.
#include <expected>
#include <string>
#include <string_view>

namespace backend_auth {

// Trims white space and every trailing "/", then requires the "http://" or
// "https://" prefix. Errors: "Backend URL is required",
// "Backend URL must start with http:// or https://".
std::expected<std::string, std::string> validate_backend_url(std::string_view text);

// The check of an address that replaces the built-in endpoint (from the
// environment): a valid backend URL that is "https://", or "http://" to a host
// of this machine (localhost, 127.0.0.0/8, [::1]), since anything else would
// carry passwords and tokens in the clear.
std::expected<std::string, std::string> validate_endpoint_override(std::string_view text);

}  // namespace backend_auth
