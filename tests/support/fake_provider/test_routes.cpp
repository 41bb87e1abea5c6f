/*
 * Turns the /test/ requests into calls on a FakeProvider and its records into JSON answers. Posted
 * bodies are checked before they reach the provider, and a misshapen one is answered 400 with a
 * reason. The reading routes fetch recorded requests by path, and the transcriptions are first
 * reduced from multipart bodies to a short description of their audio file. A request that fits no
 * route gives an empty optional, which leaves it to the caller.
 */
#include "fake_provider/test_routes.hpp"

#include <string_view>

namespace fake_provider {
namespace {

using loopback_http::Response;

// The replace handler writes a substitute character for bytes that are not valid UTF-8, where the
// default handler would throw.
Response json_answer(unsigned status, const json::Value& body)
{
    // An audio file's first bytes need not be text.
    return {status, body.dump(-1, ' ', false, json::Value::error_handler_t::replace), "application/json", {}};
}

Response refused(std::string_view why) { return json_answer(400, {{"error", {{"message", std::string(why)}}}}); }

// A name is required. Without an id the call gets one from its position, so the third call of a
// reply becomes "call_2". Arguments given as a string are passed on unchanged, even if they are
// not valid JSON; anything else is written out as JSON, and missing arguments become "{}".
std::optional<ScriptedToolCall> read_tool_call(const json::Value& call, std::size_t index)
{
    if (!call.is_object() || !call.contains("name") || !call["name"].is_string())
        return std::nullopt;
    const json::Value arguments = call.value("arguments", json::Value::object());
    return ScriptedToolCall{call.value("id", "call_" + std::to_string(index)), call["name"].get<std::string>(),
                            arguments.is_string() ? arguments.get<std::string>() : arguments.dump()};
}

// Absent keys take the defaults of a plain 200 reply for any taker. A key of the wrong type may
// throw here instead of returning nothing, and script catches that.
std::optional<ScriptedReply> read_reply(const json::Value& read)
{
    if (!read.is_object())
        return std::nullopt;
    ScriptedReply reply;
    for (const json::Value& piece : read.value("text", json::Value::array())) {
        if (!piece.is_string())
            return std::nullopt;
        reply.text.push_back(piece.get<std::string>());
    }
    for (const json::Value& call : read.value("toolCalls", json::Value::array())) {
        auto tool_call = read_tool_call(call, reply.tool_calls.size());
        if (!tool_call)
            return std::nullopt;
        reply.tool_calls.push_back(std::move(*tool_call));
    }
    reply.pause = std::chrono::milliseconds(read.value("pauseMs", 0));
    reply.status = read.value("status", 200u);
    reply.error_body = read.value("errorBody", std::string());
    reply.cut = read.value("cut", false);
    // The names on the wire differ from the enum's: "oneShot" stands for Taker::one_shot. An
    // unknown name refuses the reply instead of falling back to any.
    const std::string taker = read.value("for", std::string("any"));
    if (taker != "any" && taker != "chat" && taker != "oneShot")
        return std::nullopt;
    reply.taker = taker == "chat" ? Taker::chat : taker == "oneShot" ? Taker::one_shot : Taker::any;
    return reply;
}

Response script(FakeProvider& provider, const std::string& body)
{
    const auto read = json::Value::parse(body, nullptr, false);
    if (!read.is_object() || !read.contains("replies") || !read["replies"].is_array())
        return refused("replies are required");
    // Replies are gathered here first and handed over together, so one bad reply in the list means
    // that none of them is queued.
    std::vector<ScriptedReply> replies;
    for (const json::Value& each : read["replies"]) {
        std::optional<ScriptedReply> reply;
        try {
            reply = read_reply(each);
        } catch (const json::Value::exception&) {
            // A key of the wrong type: the same refusal as any other misshapen reply.
        }
        if (!reply)
            return refused(
                "a reply is an object of text pieces and tool calls with a name each, for any, chat or oneShot");
        replies.push_back(std::move(*reply));
    }
    provider.script(std::move(replies));
    return {204, "", "application/json", {}};
}

// The audio file of a multipart transcription request.
json::Value audio_file_of(const std::string& body)
{
    // A search that starts from npos finds nothing, so a body without a file name fails the test
    // below whatever else it holds.
    const auto name_at = body.find("filename=\"");
    const auto head_end = body.find("\r\n\r\n", name_at);
    if (name_at == std::string::npos || head_end == std::string::npos)
        return nullptr;
    // 10 is the length of `filename="`, so the name starts right after the opening quote.
    const auto name_start = name_at + 10;
    const std::string file_name = body.substr(name_start, body.find('"', name_start) - name_start);
    // The content runs from after the blank line to the first line break followed by two dashes,
    // or to the end of the body if there is none. A part with filename="a.wav" and the content
    // RIFFabcd gives a.wav, 8 bytes and the head "RIFF".
    const auto start = head_end + 4;
    const auto end = body.find("\r\n--", start);
    const std::string bytes = body.substr(start, end == std::string::npos ? std::string::npos : end - start);
    return {{"fileName", file_name}, {"bytes", bytes.size()}, {"head", bytes.substr(0, 4)}};
}

// One entry for each transcription request, in order; a body with no file part gives null, so
// positions still match the requests.
json::Value transcriptions(const FakeProvider& provider)
{
    auto seen = json::Value::array();
    for (const RecordedRequest& request : provider.requests())
        if (request.path == "/v1/audio/transcriptions")
            seen.push_back(audio_file_of(request.body));
    return seen;
}

}  // namespace

// Method and path both have to match: a GET of /test/script, for example, falls through to the
// empty optional.
std::optional<Response> answer_test_route(FakeProvider& provider, const loopback_http::Request& request)
{
    if (request.method == "POST" && request.path == "/test/script")
        return script(provider, request.body);
    if (request.method == "GET" && request.path == "/test/completions")
        return json_answer(200, provider.bodies("/v1/chat/completions"));
    if (request.method == "POST" && request.path == "/test/speech") {
        const auto read = json::Value::parse(request.body, nullptr, false);
        // Zero passes; a negative number, a fraction or a number in quotes is refused.
        if (!read.is_object() || !read.contains("lengthMs") || !read["lengthMs"].is_number_unsigned())
            return refused("lengthMs is required, in whole milliseconds");
        provider.set_speech_length(std::chrono::milliseconds(read["lengthMs"].get<std::int64_t>()));
        return Response{204, "", "application/json", {}};
    }
    if (request.method == "GET" && request.path == "/test/speeches")
        return json_answer(200, provider.bodies("/v1/audio/speech"));
    if (request.method == "GET" && request.path == "/test/transcriptions")
        return json_answer(200, transcriptions(provider));
    return std::nullopt;
}

}  // namespace fake_provider
