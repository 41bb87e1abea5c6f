/*
 * Downloads the changelog text from the release location, within a time and a size limit. The head
 * and data callbacks record the status and gather the body in locals of the fetch, and the checks
 * after the stream turn those into one error text or the decoded body.
 */
#include "changelog/changelog.hpp"

#include <fmt/format.h>

#include <cstdlib>

#include "http/client.hpp"
#include "http/status_text.hpp"
#include "text/utf8.hpp"

namespace changelog {

// The view may point into the environment's own storage, so it holds only while that variable is
// unchanged. An empty variable counts as unset.
std::string_view release_location()
{
    // A test rig serves its own releases; the environment names where.
    if (const char* configured = std::getenv("ZINTRA_RELEASE_LOCATION"); configured && *configured)
        return configured;
    return ZINTRA_RELEASE_LOCATION;
}

FetchSettings default_fetch_settings() { return {fmt::format("{}/changelog.json", release_location())}; }

std::expected<std::string, std::string> fetch_changelog_text(const FetchSettings& settings)
{
    http::Settings client_settings;
    client_settings.total_timeout = settings.total_timeout;
    client_settings.connect_timeout = settings.total_timeout;
    client_settings.read_timeout = settings.total_timeout;
    auto client = http::Client::build(client_settings);
    if (!client)
        return std::unexpected(fmt::format("changelog client: {}", client.error()));

    std::string body;
    bool too_large = false;
    unsigned status = 0;
    auto on_head = [&](unsigned head_status, const std::vector<http::Header>&) {
        status = head_status;
        return status >= 200 && status <= 299;  // an error page's body is not needed
    };
    auto on_data = [&](std::string_view piece) {
        // Checked before appending, so the body never exceeds the limit: with a limit of 10 and 8
        // bytes held, a piece of 2 is kept and a piece of 3 stops the read.
        if (body.size() + piece.size() > settings.max_body_bytes) {
            too_large = true;
            return false;
        }
        body.append(piece);
        return true;
    };
    auto response = (*client)->stream({http::Method::Get, settings.url}, on_head, on_data);
    if (!response) {
        // A status of 0 means no head arrived, so the client's own error is the one to report.
        if (status != 0 && (status < 200 || status > 299))
            return std::unexpected(fmt::format("changelog fetch: {}", http::status_text(status)));
        return std::unexpected(fmt::format("changelog fetch: {}", response.error()));
    }
    if (response->status < 200 || response->status > 299)
        return std::unexpected(fmt::format("changelog fetch: {}", http::status_text(response->status)));
    if (too_large)
        return std::unexpected(fmt::format("changelog body: larger than {} bytes", settings.max_body_bytes));
    if (response->body_error)
        return std::unexpected(fmt::format("changelog body: {}", *response->body_error));
    return text::lossy_utf8(body);
}

}  // namespace changelog
