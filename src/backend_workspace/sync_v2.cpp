#include "backend_workspace/sync_v2.hpp"

#include "backend_auth/session.hpp"
#include "backend_workspace/status_errors.hpp"

namespace backend_workspace {

std::expected<http::Response, std::string> send_sync_v2_request(Backend& backend, http::Client& client,
                                                                http::Method method, std::string_view base_url,
                                                                std::string_view path, std::string_view access_token,
                                                                const std::optional<json::Value>& body)
{
    JsonBody text;
    if (body)
        text = json_body(*body);
    return backend_send_once(backend, client, method, base_url, path, access_token, text,
                             ExtraHeaders{{{"x-zintra-sync", "v2"}}, {}});
}

std::expected<http::Response, std::string> send_changes_request(Backend& backend, http::Client& client,
                                                                std::string_view base_url, std::string_view path,
                                                                std::string_view access_token)
{
    return backend_send_once(backend, client, http::Method::Get, base_url, path, access_token, std::nullopt);
}

std::string ChangesFetchError::text() const
{
    return is_cursor_expired() ? std::string("sync cursor expired; re-sync from 0") : message;
}

std::expected<http::Response, ChangesFetchError> fetch_changes_response(Backend& backend, std::string_view collection,
                                                                        std::int64_t since, std::int64_t limit)
{
    auto fail = [](std::string text) { return std::unexpected(ChangesFetchError::failed(std::move(text))); };
    auto base_url = backend_auth::resolve_backend_base_url(backend);
    if (!base_url)
        return fail(base_url.error());
    auto path = changes_path(collection, since, limit);
    if (!path)
        return fail(path.error());
    auto& client = backend.shared_client();
    auto response = exchange_with_renewal(backend, [&](const std::string& token) {
        return send_changes_request(backend, client, *base_url, *path, token);
    });
    if (!response)
        return fail(response.error());
    if (response->status == 410)
        return std::unexpected(ChangesFetchError::cursor_expired());
    if (response->status == 401)
        return fail(sign_out_after_rejection(backend));
    if (response->status < 200 || response->status > 299)
        return fail(backend_status_error(*response));
    return std::move(*response);
}

}  // namespace backend_workspace
