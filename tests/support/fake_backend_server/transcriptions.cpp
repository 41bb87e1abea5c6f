/*
 * Answers dictation uploads with a constant text and lets a test see what was uploaded. The POST
 * handler ignores the recording; the GET handler later works out its summary from the requests the
 * backend has recorded, so no state is kept here.
 */
#include "transcriptions.hpp"

#include "base64/base64.hpp"

namespace fake_backend_server {

using fake_backend::RecordedRequest;
using fake_backend::Reply;

void add_transcription_routes(fake_backend::FakeBackend& backend)
{
    // Being constexpr, it can be compared inside the GET handler without being captured.
    constexpr const char* path = "/v1/ai/audio/transcriptions";
    backend.route("POST", path, [](const RecordedRequest&, const std::optional<std::string>& user) {
        if (!user)
            return Reply{401, R"({"error":{"message":"Unauthorized"}})", "application/json"};
        return Reply{200, json::Value{{"text", transcript}}.dump(), "application/json"};
    });
    backend.route(
        "GET", "/test/transcription-requests", [&backend](const RecordedRequest&, const std::optional<std::string>&) {
            auto seen = json::Value::array();
            for (const auto& sent : backend.requests()) {
                if (sent.method != "POST" || sent.path != path)
                    continue;
                auto audio = json::Value::parse(sent.body, nullptr, false)["inputAudio"];
                // Data that does not decode counts as an empty recording, reported with 0 bytes
                // and an empty head. For example, "UklGRg==" decodes to "RIFF": 4 bytes, and the
                // same four characters as head.
                auto bytes = base64::decode(audio.value("data", std::string()), base64::standard_padded).value_or("");
                seen.push_back({{"format", audio.value("format", std::string())},
                                {"bytes", bytes.size()},
                                {"head", bytes.substr(0, 4)}});
            }
            return Reply{200, seen.dump(), "application/json"};
        });
}

}  // namespace fake_backend_server
