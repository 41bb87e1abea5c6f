// The AI chat routes of the fake backend: the scripted event stream, its stop
// request and the tool results.
#include "fake_backend/state.hpp"

#include <algorithm>

namespace fake_backend {

std::string chat_frame(const json::Value& event) { return "data: " + event.dump() + "\n\n"; }

// Splits by bytes with the size rounded up, so there can be fewer deltas than asked for but never
// more: 10 bytes in 4 pieces give 3, 3, 3 and 1, while 10 bytes in 6 pieces give five of 2. Zero
// pieces means one delta with the whole text, and an empty text gives just the done event.
std::vector<ChatStreamStep> chat_deltas(const std::string& service_id, const std::string& text, std::size_t pieces)
{
    std::vector<ChatStreamStep> steps;
    const std::size_t size = pieces == 0 ? text.size() : (text.size() + pieces - 1) / pieces;
    for (std::size_t at = 0; at < text.size(); at += std::max<std::size_t>(size, 1))
        steps.push_back({{}, chat_frame({{"kind", "delta"}, {"id", service_id}, {"text", text.substr(at, size)}})});
    steps.push_back({{}, chat_frame({{"kind", "done"}, {"id", service_id}})});
    return steps;
}

void FakeBackend::State::script_chat_stream(ChatStreamScript script)
{
    std::lock_guard lock(mutex_);
    chat_script_ = std::move(script);
}

// A run counts for as long as something still holds its shared pointer; the list itself keeps weak
// ones.
std::size_t FakeBackend::State::running_chat_streams() const
{
    std::lock_guard lock(mutex_);
    return std::ranges::count_if(chat_runs_, [](const auto& run) { return !run.expired(); });
}

// Called under the lock for a signed-in user's request.
std::optional<Outcome> FakeBackend::State::ai_chat(const RecordedRequest& request)
{
    if (request.method != "POST")
        return std::nullopt;
    if (request.path == "/v1/ai/chat/stream" && chat_script_) {
        auto run = std::make_shared<ChatStreamRun>();
        // The run gets its own copy, so scripting another reply later leaves a stream already
        // under way unchanged.
        run->script = *chat_script_;
        std::erase_if(chat_runs_, [](const auto& old) { return old.expired(); });
        chat_runs_.push_back(run);
        Outcome outcome;
        outcome.chat_stream = std::move(run);
        return outcome;
    }
    if (request.path == "/v1/ai/chat/stop") {
        // Parsing without exceptions turns a malformed body into a value that is no object, which
        // ends in the 400 below.
        auto body = json::Value::parse(request.body, nullptr, false);
        if (!body.is_object() || !body.contains("streamId") || !body["streamId"].is_string())
            return Outcome{Reply{400, R"({"error":{"message":"streamId is required"}})", "application/json"}};
        const auto stream_id = body["streamId"].get<std::string>();
        // An id that matches no running stream still gets the 200.
        for (const auto& weak : chat_runs_)
            if (auto run = weak.lock(); run && run->script.service_id == stream_id)
                run->stop_requested = true;
        return Outcome{Reply{200, R"({"stopped":true})", "application/json"}};
    }
    if (request.path == "/v1/ai/chat/tool-result")
        return Outcome{Reply{204, "", "application/json"}};
    return std::nullopt;
}

}  // namespace fake_backend
