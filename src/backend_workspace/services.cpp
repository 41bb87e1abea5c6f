/*
 * Wraps the sender in one call per kind of request, and keeps the table that links a front end's
 * chat stream id to the backend's id and the session to use for it. The table's methods here hold
 * its mutex while they work. An entry comes in by insert, is looked up for a tool result, and
 * leaves through remove, take or clear.
 */
#include "backend_workspace/services.hpp"

#include <fmt/format.h>

#include "text/utf8.hpp"

namespace backend_workspace {

std::expected<json::Value, std::string> backend_get_json(Session& session, std::string_view path)
{
    return backend_send_json(session, http::Method::Get, path);
}

std::expected<json::Value, std::string> backend_post_json(Session& session, std::string_view path,
                                                          std::string body_json)
{
    return backend_send_json(session, http::Method::Post, path, std::move(body_json));
}

std::expected<json::Value, std::string> backend_patch_json(Session& session, std::string_view path,
                                                           const json::Value& body)
{
    return backend_send_json(session, http::Method::Patch, path, json_body(body));
}

std::expected<void, std::string> backend_delete(Session& session, std::string_view path)
{
    return backend_send_no_content(session, http::Method::Delete, path);
}

std::expected<std::string, std::string> backend_get_text(Session& session, std::string_view path)
{
    auto response = backend_send(session, http::Method::Get, path);
    if (!response)
        return std::unexpected(response.error());
    auto body = response->complete_body();
    if (!body)
        return std::unexpected("error decoding response body");
    return text::lossy_utf8(*body);
}

// Only builds the request; the caller supplies the token and does the sending. The client id
// header of authorised_request is not set here.
http::Request chat_stream_request(std::string_view base_url, std::string_view access_token,
                                  std::string chat_stream_request_json)
{
    return {http::Method::Post,
            fmt::format("{}/v1/ai/chat/stream", base_url),
            {{"Authorization", fmt::format("Bearer {}", access_token)}, {"Content-Type", "application/json"}},
            std::move(chat_stream_request_json)};
}

void BackendStreamIds::insert(std::string front_end_id, std::string backend_id, Session session)
{
    std::lock_guard lock(mutex_);
    // A second insert under the same id replaces the earlier entry, session included.
    ids_.insert_or_assign(std::move(front_end_id), ChatStreamEntry{std::move(backend_id), std::move(session)});
}

void BackendStreamIds::remove(std::string_view front_end_id)
{
    std::lock_guard lock(mutex_);
    if (auto found = ids_.find(front_end_id); found != ids_.end())
        ids_.erase(found);
}

std::optional<ChatStreamEntry> BackendStreamIds::take(std::string_view front_end_id)
{
    std::lock_guard lock(mutex_);
    auto found = ids_.find(front_end_id);
    if (found == ids_.end())
        return std::nullopt;
    // Moved out before the erase destroys it, and under the same lock, so of two callers taking
    // one id only one gets the entry.
    auto entry = std::move(found->second);
    ids_.erase(found);
    return entry;
}

std::optional<ChatStreamEntry> BackendStreamIds::find(std::string_view front_end_id) const
{
    std::lock_guard lock(mutex_);
    auto found = ids_.find(front_end_id);
    if (found == ids_.end())
        return std::nullopt;
    // A copy, so the caller can use it after the lock is released even if the entry is removed
    // meanwhile.
    return found->second;
}

void BackendStreamIds::clear()
{
    std::lock_guard lock(mutex_);
    ids_.clear();
}

std::expected<void, std::string> post_chat_tool_result(const BackendStreamIds& stream_ids, ChatToolResultRequest result)
{
    auto stream = stream_ids.find(result.streamId);
    // A stream with no entry, for instance one already removed, counts as success and nothing is
    // sent.
    if (!stream)
        return {};
    // The id must be swapped before the result is written as JSON, so that the body names the
    // stream by the backend's id. The request uses the session stored with the stream and runs
    // without the table's lock.
    result.streamId = std::move(stream->backend_id);
    return backend_send_no_content(stream->session, http::Method::Post, "/v1/ai/chat/tool-result",
                                   json::write_text(result));
}

}  // namespace backend_workspace
