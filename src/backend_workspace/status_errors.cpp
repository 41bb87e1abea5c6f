/*
 * Words the errors for refused backend requests, quoting the reply's body only when it was read
 * and is not blank.
 */
#include "backend_workspace/status_errors.hpp"

#include <fmt/format.h>

#include "http/status_text.hpp"
#include "local_store/secrets.hpp"
#include "text/utf8.hpp"

namespace backend_workspace {

std::string backend_status_error(const http::Response& response)
{
    auto status = http::status_text(response.status);
    auto text = response.body_error ? std::string() : text::lossy_utf8(response.body);
    // Trimming serves this test alone; a body with text is quoted with its surrounding white
    // space.
    if (local_store::trim_unicode_white_space(text).empty())
        return fmt::format("Backend request failed with status {}", status);
    return fmt::format("Backend request failed with status {}: {}", status, text);
}

std::string backend_unauthorized_error() { return "Backend request failed with status 401 Unauthorized"; }

}  // namespace backend_workspace
