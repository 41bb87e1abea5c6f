#pragma once
// How an HTTP status is written inside the program's error texts.
#include <string>
#include <string_view>

namespace http {

// The standard reason phrase of a status code, or an empty view when it has none.
std::string_view reason_phrase(unsigned status);

// "404 Not Found"; a code without a phrase gets "<unknown status code>" in its place.
std::string status_text(unsigned status);

}  // namespace http
