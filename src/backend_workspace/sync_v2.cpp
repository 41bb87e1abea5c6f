/*
 * Sends sync v2 requests through the authorised sender. A write hands back its response unjudged,
 * while a change page passes only with a 2xx status; everything else becomes a ChangesFetchError,
 * whose kind keeps an expired cursor apart from other failures.
 */
#include "backend_workspace/sync_v2.hpp"

#include "backend_workspace/conditional_put.hpp"
#include "backend_workspace/status_errors.hpp"

namespace backend_workspace {

std::expected<http::Response, std::string> send_sync_v2_request(Session& session, http::Method method,
                                                                std::string_view path,
                                                                const std::optional<json::Value>& body,
                                                                std::optional<std::int64_t> base)
{
    JsonBody text;
    if (body)
        text = json_body(*body);
    ExtraHeaders extra{{{"x-zintra-sync", "v2"}}, {}};
    // Tests presence, not value: a base of 0 is still sent as a header.
    if (base)
        extra.after_content_type.push_back(base_header(*base));
    return authorised_exchange(session, method, path, text, extra);
}

std::string ChangesFetchError::text() const
{
    return is_cursor_expired() ? std::string("sync cursor expired; re-sync from 0") : message;
}

std::expected<http::Response, ChangesFetchError> fetch_changes_response(Session& session, std::string_view collection,
                                                                        std::int64_t since, std::int64_t limit)
{
    auto fail = [](std::string text) { return std::unexpected(ChangesFetchError::failed(std::move(text))); };
    auto path = changes_path(collection, since, limit);
    if (!path)
        return fail(path.error());
    auto response = authorised_exchange(session, http::Method::Get, *path, std::nullopt);
    if (!response)
        return fail(response.error());
    // The 410 and 401 tests must come before the range test below, which would turn an expired
    // cursor into a plain failure and report a 401 without signing out.
    if (response->status == 410)
        return std::unexpected(ChangesFetchError::cursor_expired());
    if (response->status == 401)
        return fail(sign_out_after_rejection(session));
    if (response->status < 200 || response->status > 299)
        return fail(backend_status_error(*response));
    return std::move(*response);
}

}  // namespace backend_workspace
