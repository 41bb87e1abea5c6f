/*
 * Sends a record with the stamp its edit was based on and tells a conflict apart from a failure.
 * put_if_unchanged lets a 409 through as a response, and put_workspace_object_if_unchanged turns
 * that response into saved, conflict or error.
 */
#include "backend_workspace/conditional_put.hpp"

#include <fmt/format.h>

#include <charconv>

#include "backend_workspace/paths.hpp"
#include "backend_workspace/status_errors.hpp"

namespace backend_workspace {
http::Header base_header(std::int64_t base) { return {"x-base-updated-at", fmt::format("{}", base)}; }

json::Value conflict_details(const json::Value& reply)
{
    // Each level must be an object before it is searched, as the reply may be any JSON.
    // {"error":{"details":{"n":1}}} gives {"n":1}, while {"error":"busy"} gives null.
    if (!reply.is_object())
        return nullptr;
    auto error = reply.find("error");
    if (error == reply.end() || !error->is_object())
        return nullptr;
    auto details = error->find("details");
    return details == error->end() ? json::Value(nullptr) : *details;
}

std::optional<std::int64_t> response_stamp(const http::Response& response)
{
    auto text = response.header(stamp_header);
    std::int64_t stamp = 0;
    if (!text || std::from_chars(text->data(), text->data() + text->size(), stamp).ptr != text->data() + text->size())
        return std::nullopt;
    return stamp;
}

std::expected<http::Response, std::string> put_if_unchanged(Session& session, std::optional<std::int64_t> base,
                                                            std::string_view collection, std::string_view id,
                                                            const std::string& record_json)
{
    auto path = object_path(collection, id);
    if (!path)
        return std::unexpected(path.error());
    ExtraHeaders extra;
    if (base)
        extra.after_content_type.push_back(base_header(*base));
    auto response = authorised_exchange(session, http::Method::Put, *path, record_json, extra);
    // This must come before judge_response, which would reduce a 409 to an error text and lose its
    // body.
    if (response && response->status == 409)
        return response;
    return judge_response(session, std::move(response));
}

std::expected<std::optional<json::Value>, std::string>
put_workspace_object_if_unchanged(Session& session, std::optional<std::int64_t> base, std::string_view collection,
                                  std::string_view id, const std::string& record_json)
{
    auto response = put_if_unchanged(session, base, collection, id, record_json);
    if (!response)
        return std::unexpected(response.error());
    // Only a 2xx or a 409 arrives here, so any status but 409 means saved.
    if (response->status != 409)
        return std::optional<json::Value>();
    auto reply = parse_json_body(*response);
    if (!reply)
        return std::unexpected(reply.error());
    // An optional that holds JSON null is still a conflict, unlike the empty one returned for a
    // saved record.
    return std::optional<json::Value>(conflict_details(*reply));
}

}  // namespace backend_workspace
