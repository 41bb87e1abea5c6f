#pragma once
// The service verbs over the authorised sender (AI, companies, sharing,
// integrations, attachments), the chat stream request, and the chat tool-result
// post with the map of chat stream ids it looks up.
#include <cstdint>
#include <expected>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "backend_workspace/sender.hpp"
#include "records/chat_stream.hpp"
#include "json/write.hpp"

namespace backend_workspace {

std::expected<json::Value, std::string> backend_get_json(Session& session, std::string_view path);
std::expected<json::Value, std::string> backend_post_json(Session& session, std::string_view path,
                                                          std::string body_json);
// The same for a declared request record, written by its JSON form.
template <class Body>
    requires json::declared<Body> std::expected<json::Value, std::string>
    backend_post_json(Session& session, std::string_view path, const Body& body)
    {
        return backend_post_json(session, path, json::write_text(body));
    }
std::expected<json::Value, std::string> backend_patch_json(Session& session, std::string_view path,
                                                           const json::Value& body);
std::expected<void, std::string> backend_delete(Session& session, std::string_view path);
// The 2xx body decoded as UTF-8 (invalid sequences replaced); an empty body is the empty text.
std::expected<std::string, std::string> backend_get_text(Session& session, std::string_view path);

// The POST "{base}/v1/ai/chat/stream" with only `Authorization` and the JSON
// body; the chat stream reader sends it through its session and judges the
// reply itself.
http::Request chat_stream_request(std::string_view base_url, std::string_view access_token,
                                  std::string chat_stream_request_json);

// A running chat stream as its stop and its tool results reach it: the
// backend's id of the stream and the session the stream began under, which
// every request about the stream is sent with.
struct ChatStreamEntry {
    std::string backend_id;
    Session session;
};

// The front end's chat stream ids mapped to the backend's ids of the same
// streams; filled by the chat stream, read by `chat_stop` and the tool results.
// The streams belong to the user they began for: every change of user empties
// the map (`clear`), so that nothing more is sent about them.
class BackendStreamIds {
public:
    void insert(std::string front_end_id, std::string backend_id, Session session);
    void remove(std::string_view front_end_id);
    std::optional<ChatStreamEntry> find(std::string_view front_end_id) const;
    // Removes the entry and gives it, in one step.
    std::optional<ChatStreamEntry> take(std::string_view front_end_id);
    void clear();

private:
    mutable std::mutex mutex_;
    std::map<std::string, ChatStreamEntry, std::less<>> ids_;
};

// The outcome of a tool run; `output` and `exitCode` are left out when not set.
using records::ChatToolResultRequest;

// Posts the outcome to "/v1/ai/chat/tool-result". `result.streamId` is the
// front end's id; the body carries the backend's id for it, and it is sent
// with the stream's session. A stream the map does not know is success
// without any request.
std::expected<void, std::string> post_chat_tool_result(const BackendStreamIds& stream_ids,
                                                       ChatToolResultRequest result);

}  // namespace backend_workspace
