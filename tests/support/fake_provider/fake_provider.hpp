#pragma once
// A scripted stand-in for an OpenAI-compatible provider (the kind zintra-server
// forwards the assistant to): real HTTP/1.1 on 127.0.0.1, served by a thread of
// its own. POST /v1/chat/completions answers the next scripted reply as a
// server-sent event stream of completion chunks; POST /v1/audio/transcriptions
// answers a fixed transcript; POST /v1/audio/speech answers a tone of a set
// length as 24 kHz PCM16. Every request is recorded. The /test/ routes
// (test_routes.hpp) script it from another process.
#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "loopback_http/server.hpp"
#include "json/value.hpp"

namespace fake_provider {

struct ScriptedToolCall {
    std::string id;
    std::string name;
    std::string arguments;  // JSON text, sent in two pieces to test their joining
};

// Which completion requests may take a reply: the chat's offer the tools, the
// one-shot calls' do not. An end-to-end test scripts the chat's replies for the
// chat only, as the program asks one-shots (the profile's revision) beside it.
enum class Taker { any, chat, one_shot };

// One reply of /v1/chat/completions.
struct ScriptedReply {
    std::vector<std::string> text;  // content deltas, one chunk each
    std::vector<ScriptedToolCall> tool_calls;
    std::chrono::milliseconds pause{0};  // between two chunks
    unsigned status = 200;  // another status answers `error_body` instead
    std::string error_body;
    bool cut = false;  // the connection closes inside the body, before the end
    std::int64_t prompt_tokens = 10;
    std::int64_t completion_tokens = 5;
    Taker taker = Taker::any;
};

// A reply of text only.
ScriptedReply text_reply(std::vector<std::string> pieces);
// A reply that calls one tool.
ScriptedReply tool_reply(std::string name, json::Value arguments, std::string id = "call_a");

struct RecordedRequest {
    std::string path;
    std::optional<std::string> authorization;
    std::optional<std::string> content_type;
    std::string body;

    json::Value json() const { return json::Value::parse(body, nullptr, false); }
};

class FakeProvider {
public:
    // `key`: when not empty, a request without "Bearer {key}" is answered 401
    // with a body that echoes the key it got, as some providers do.
    explicit FakeProvider(std::string key = "");
    ~FakeProvider();
    FakeProvider(const FakeProvider&) = delete;
    FakeProvider& operator=(const FakeProvider&) = delete;

    // "http://127.0.0.1:{port}/v1"
    std::string base_url() const;

    // Each completion takes the next reply its kind may take; with none left, "OK." alone.
    void script(std::vector<ScriptedReply> replies);
    void set_transcript(std::string text);
    // How long each spoken answer is.
    void set_speech_length(std::chrono::milliseconds length);

    std::vector<RecordedRequest> requests() const;
    // The JSON bodies of the requests to `path`, oldest first.
    std::vector<json::Value> bodies(std::string_view path) const;
    // The bodies of the completion requests, oldest first.
    std::vector<json::Value> completions() const;
    // The bodies of the speech requests, oldest first.
    std::vector<json::Value> speeches() const;
    // Completion streams whose reply is still being written.
    std::size_t open_streams() const;

    struct State;

private:
    std::shared_ptr<State> state_;
    struct Server;
    std::unique_ptr<Server> server_;
};

}  // namespace fake_provider
