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

}  // namespace backend_auth
