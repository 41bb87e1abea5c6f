#pragma once
// The exchanges of the sync v2 protocol: one object written or deleted with the
// `x-zintra-sync` mark (its status is the push's to judge), and one page of a
// collection's change feed, with an expired cursor told apart from failures.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "backend_workspace/paths.hpp"
#include "backend_workspace/sender.hpp"
#include "json/read.hpp"

namespace backend_workspace {

// One sync v2 exchange of the session: `Authorization`, `x-zintra-client`,
// `x-zintra-sync: v2`, then with a body its content type, and with a base
// `x-base-updated-at` (the base in decimal). The final response comes back
// whatever its status.
std::expected<http::Response, std::string> send_sync_v2_request(Session& session, http::Method method,
                                                                std::string_view path,
                                                                const std::optional<json::Value>& body,
                                                                std::optional<std::int64_t> base = std::nullopt);

struct ChangesFetchError {
    enum class Kind { cursor_expired, failed };
    Kind kind = Kind::failed;
    std::string message;  // empty for an expired cursor

    static ChangesFetchError cursor_expired() { return {Kind::cursor_expired, {}}; }
    static ChangesFetchError failed(std::string message) { return {Kind::failed, std::move(message)}; }
    bool is_cursor_expired() const { return kind == Kind::cursor_expired; }
    // "sync cursor expired; re-sync from 0" for an expired cursor.
    std::string text() const;
};

// The change page's response, judged: 410 is an expired cursor (first answer or
// resent), a second 401 signs out, other refusals give the status error text.
std::expected<http::Response, ChangesFetchError> fetch_changes_response(Session& session, std::string_view collection,
                                                                        std::int64_t since, std::int64_t limit);

// One page of the collection's changes after `since`, read by the page
// record's declared JSON form; a body that is not one such page gives
// "error decoding response body".
template <class Page>
std::expected<Page, ChangesFetchError> fetch_workspace_changes(Session& session, std::string_view collection,
                                                               std::int64_t since, std::int64_t limit)
{
    auto response = fetch_changes_response(session, collection, since, limit);
    if (!response)
        return std::unexpected(response.error());
    auto body = response->complete_body();
    auto page = body ? json::read_text<Page>(*body) : std::unexpected(std::string());
    if (!page)
        return std::unexpected(ChangesFetchError::failed("error decoding response body"));
    return std::move(*page);
}

}  // namespace backend_workspace
