/*
 * Adds two test routes to the fake backend. One turns a posted JSON body into a chat stream script
 * and hands it to the backend; the other filters the backend's recorded requests down to the chat
 * streams and returns their bodies. Neither handler looks at the user it is given.
 */
#include "chat_script.hpp"

#include <chrono>

namespace fake_backend_server {
namespace {

using fake_backend::RecordedRequest;
using fake_backend::Reply;

const std::string service_id = "svc-script";

// One step without an event object rejects the whole script, so a half-read one is not installed.
// An empty steps array is accepted. Parsing is told not to throw; a malformed body then fails the
// object check.
std::optional<fake_backend::ChatStreamScript> read_script(const std::string& body)
{
    auto read = json::Value::parse(body, nullptr, false);
    if (!read.is_object() || !read.contains("steps") || !read["steps"].is_array())
        return std::nullopt;
    fake_backend::ChatStreamScript script;
    script.service_id = service_id;
    for (auto& step : read["steps"]) {
        if (!step.is_object() || !step.contains("event") || !step["event"].is_object())
            return std::nullopt;
        auto event = step["event"];
        // Replaces an id the test may have sent, so that each event matches script.service_id.
        event["id"] = service_id;
        // A missing or non-integer waitMs counts as 0: 250 gives 250 ms, while 2.5 or "250" gives
        // no wait.
        const auto wait = step.contains("waitMs") && step["waitMs"].is_number_integer() ? step["waitMs"].get<int>() : 0;
        script.steps.push_back({std::chrono::milliseconds(wait), fake_backend::chat_frame(event)});
    }
    return script;
}

}  // namespace

void add_chat_script_route(fake_backend::FakeBackend& backend)
{
    backend.route(
        "POST", "/test/chat-script", [&backend](const RecordedRequest& request, const std::optional<std::string>&) {
            auto script = read_script(request.body);
            if (!script)
                return Reply{400, R"({"error":{"message":"steps of events are required"}})", "application/json"};
            backend.script_chat_stream(std::move(*script));
            return Reply{204, "", "application/json"};
        });
    backend.route("GET", "/test/chat-requests", [&backend](const RecordedRequest&, const std::optional<std::string>&) {
        auto bodies = json::Value::array();
        for (const auto& sent : backend.requests())
            if (sent.method == "POST" && sent.path == "/v1/ai/chat/stream")
                bodies.push_back(json::Value::parse(sent.body, nullptr, false));
        return Reply{200, bodies.dump(), "application/json"};
    });
}

}  // namespace fake_backend_server
