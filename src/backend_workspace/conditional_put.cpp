#include "backend_workspace/conditional_put.hpp"

#include <fmt/format.h>

#include "backend_auth/session.hpp"
#include "backend_workspace/paths.hpp"
#include "backend_workspace/status_errors.hpp"

namespace backend_workspace {
namespace {

// What "/error/details" selects in a conflict reply, or null.
json::Value conflict_details(const json::Value& reply)
{
    if (!reply.is_object())
        return nullptr;
    auto error = reply.find("error");
    if (error == reply.end() || !error->is_object())
        return nullptr;
    auto details = error->find("details");
    return details == error->end() ? json::Value(nullptr) : *details;
}

}  // namespace

std::expected<http::Response, std::string> send_conditional_put_once(Backend& backend, std::optional<std::int64_t> base,
                                                                     http::Client& client, std::string_view base_url,
                                                                     std::string_view path,
                                                                     std::string_view access_token,
                                                                     const std::string& record_json)
{
    ExtraHeaders extra;
    if (base)
        extra.after_content_type.push_back({"x-base-updated-at", fmt::format("{}", *base)});
    return backend_send_once(backend, client, http::Method::Put, base_url, path, access_token, record_json, extra);
}

std::expected<std::optional<json::Value>, std::string>
put_workspace_object_if_unchanged(Backend& backend, std::optional<std::int64_t> base, std::string_view collection,
                                  std::string_view id, const std::string& record_json)
{
    auto base_url = backend_auth::resolve_backend_base_url(backend);
    if (!base_url)
        return std::unexpected(base_url.error());
    auto path = object_path(collection, id);
    if (!path)
        return std::unexpected(path.error());
    auto& client = backend.shared_client();
    auto response = exchange_with_renewal(backend, [&](const std::string& token) {
        return send_conditional_put_once(backend, base, client, *base_url, *path, token, record_json);
    });
    if (!response)
        return std::unexpected(response.error());
    if (response->status == 409) {
        auto reply = parse_json_body(*response);
        if (!reply)
            return std::unexpected(reply.error());
        return std::optional<json::Value>(conflict_details(*reply));
    }
    if (response->status == 401)
        return std::unexpected(sign_out_after_rejection(backend));
    if (response->status < 200 || response->status > 299)
        return std::unexpected(backend_status_error(*response));
    return std::optional<json::Value>();
}

}  // namespace backend_workspace
