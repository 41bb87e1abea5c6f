/*
 * Imitates an OpenAI-style HTTP API on loopback, with chat completions streamed as server-sent
 * events, transcriptions and speech. The test queues replies and settings in a shared State; the
 * Server answers from it on its own io_context thread and records each request there. State's
 * mutex guards what both sides change, except the atomic stream count. A chat request takes a
 * queued reply, turns it into frames, and sends them one by one through a coroutine.
 */
#include "fake_provider/fake_provider.hpp"
#include "fake_provider/test_routes.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <deque>
#include <mutex>
#include <thread>

#include <fmt/format.h>

namespace fake_provider {

ScriptedReply text_reply(std::vector<std::string> pieces)
{
    ScriptedReply reply;
    reply.text = std::move(pieces);
    return reply;
}

ScriptedReply tool_reply(std::string name, json::Value arguments, std::string id)
{
    ScriptedReply reply;
    reply.tool_calls.push_back({std::move(id), std::move(name), arguments.dump()});
    return reply;
}

struct FakeProvider::State {
    // Set before the server thread starts and not changed afterwards, so it is read without the
    // lock. An empty key turns the authorization check off.
    std::string key;
    mutable std::mutex mutex;
    std::deque<ScriptedReply> replies;
    std::string transcript = "Remind me to buy oat milk.";
    std::chrono::milliseconds speech_length{2000};
    std::vector<RecordedRequest> requests;
    std::atomic<std::size_t> open_streams = 0;

    // Takes the first queued reply meant for this kind of request and leaves the ones it skips in
    // place. With a one_shot reply followed by an any reply, a chat request gets the second, and
    // the first keeps waiting for a one-shot request. When nothing fits, the answer is a plain
    // "OK.", so unscripted requests still succeed.
    ScriptedReply next_reply(bool chat)
    {
        std::lock_guard lock(mutex);
        const Taker kind = chat ? Taker::chat : Taker::one_shot;
        const auto found = std::find_if(replies.begin(), replies.end(), [kind](const ScriptedReply& reply) {
            return reply.taker == Taker::any || reply.taker == kind;
        });
        if (found == replies.end())
            return text_reply({"OK."});
        ScriptedReply reply = std::move(*found);
        replies.erase(found);
        return reply;
    }
};

namespace {

using loopback_http::Answer;
using loopback_http::Response;

std::string frame(const json::Value& chunk) { return "data: " + chunk.dump() + "\n\n"; }

// A quiet 440 Hz tone as 24 kHz PCM16 little-endian, what a speech service answers.
std::string tone(std::chrono::milliseconds length)
{
    // 24 kHz is 24 samples per millisecond, each of two bytes: 2000 ms gives 48000 samples and
    // 96000 bytes.
    const auto samples = static_cast<std::size_t>(length.count()) * 24;
    std::string pcm(samples * 2, '\0');
    for (std::size_t i = 0; i < samples; ++i) {
        const auto value = static_cast<std::int16_t>(3000 * std::sin(2 * M_PI * 440 * static_cast<double>(i) / 24000));
        // Low byte first: 3000 is 0x0BB8 and is stored as B8 0B.
        pcm[2 * i] = static_cast<char>(value & 0xff);
        pcm[2 * i + 1] = static_cast<char>((value >> 8) & 0xff);
    }
    return pcm;
}

// finish_reason stays null for every chunk of content; frames_of passes a value just for the
// finishing one.
json::Value chunk_of(json::Value delta, json::Value finish = nullptr)
{
    return {{"object", "chat.completion.chunk"},
            {"choices", json::Value::array({{{"index", 0}, {"delta", std::move(delta)}, {"finish_reason", finish}}})}};
}

// The chunks of a reply, in order: text, then each tool call in two pieces,
// then the finish, the usage and the closing marker.
std::vector<std::string> frames_of(const ScriptedReply& reply)
{
    std::vector<std::string> frames;
    for (const std::string& piece : reply.text)
        frames.push_back(frame(chunk_of({{"content", piece}})));
    for (std::size_t i = 0; i < reply.tool_calls.size(); ++i) {
        const ScriptedToolCall& call = reply.tool_calls[i];
        // Splits the arguments so that a client has to join them again: {"a":1} has 7 characters
        // and goes out as {"a and ":1}. The second piece carries no id or name, so the index is
        // what ties it to the first.
        const std::size_t half = call.arguments.size() / 2;
        json::Value first = {{"index", i},
                             {"id", call.id},
                             {"type", "function"},
                             {"function", {{"name", call.name}, {"arguments", call.arguments.substr(0, half)}}}};
        json::Value second = {{"index", i}, {"function", {{"arguments", call.arguments.substr(half)}}}};
        frames.push_back(frame(chunk_of({{"tool_calls", json::Value::array({first})}})));
        frames.push_back(frame(chunk_of({{"tool_calls", json::Value::array({second})}})));
    }
    // A cut reply ends after its content, with no finish reason, usage or [DONE], like a
    // connection that broke midway.
    if (!reply.cut) {
        frames.push_back(frame(chunk_of(json::Value::object(), reply.tool_calls.empty() ? "stop" : "tool_calls")));
        frames.push_back(frame(
            {{"choices", json::Value::array()},
             {"usage", {{"prompt_tokens", reply.prompt_tokens}, {"completion_tokens", reply.completion_tokens}}}}));
        frames.push_back("data: [DONE]\n\n");
    }
    return frames;
}

}  // namespace

// The members' order matters: io is built before http, which takes its executor, and is destroyed
// after it.
struct FakeProvider::Server {
    Server(FakeProvider& owner_in, std::shared_ptr<State> state_in)
        : owner(owner_in)
        , state(std::move(state_in))
        , http(
              io.get_executor(), [this](loopback_http::Request request) { return answer(std::move(request)); }, 0,
              options())
    {
        // Started in the constructor's body, when all members exist, since the handler may run as
        // soon as io does.
        thread = std::thread([this] { io.run(); });
    }

    ~Server()
    {
        // stop makes run return even with streams still open. Joining here means no handler is
        // running when the members are destroyed.
        io.stop();
        thread.join();
    }

    static loopback_http::Options options()
    {
        loopback_http::Options options;
        options.server_name = "fake-provider";
        options.body_limit = 32 * 1024 * 1024;
        return options;
    }

    boost::asio::awaitable<Answer> answer(loopback_http::Request request)
    {
        // Test routes come first, so those answered here need no key and do not show up among the
        // recorded requests. A /test/ path that gets no answer goes on like any other request.
        if (request.path.starts_with("/test/"))
            if (auto answered = answer_test_route(owner, request))
                co_return Answer::respond(std::move(*answered));
        {
            // Recorded before the key check, so refused requests are kept too. The block ends the
            // lock early because completion locks the same mutex again through next_reply.
            std::lock_guard lock(state->mutex);
            state->requests.push_back(
                {request.path, request.header("authorization"), request.header("content-type"), request.body});
        }
        // A missing header differs from any expected value and is refused as well. The message
        // repeats the header as it was sent, so a test can check how a client treats an error that
        // contains its key.
        if (!state->key.empty() && request.header("authorization") != "Bearer " + state->key) {
            const std::string sent = request.header("authorization").value_or("");
            co_return Answer::respond(
                {401,
                 json::Value{{"error", {{"message", "Incorrect API key provided: " + sent}}}}.dump(),
                 "application/json",
                 {}});
        }
        if (request.method == "POST" && request.path == "/v1/chat/completions")
            co_return completion(request.body);
        if (request.method == "POST" && request.path == "/v1/audio/transcriptions") {
            std::lock_guard lock(state->mutex);
            co_return Answer::respond({200, json::Value{{"text", state->transcript}}.dump(), "application/json", {}});
        }
        if (request.method == "POST" && request.path == "/v1/audio/speech") {
            std::lock_guard lock(state->mutex);
            co_return Answer::respond({200, tone(state->speech_length), "application/octet-stream", {}});
        }
        co_return Answer::respond({404, R"({"error":{"message":"not found"}})", "application/json", {}});
    }

    Answer completion(const std::string& body)
    {
        const auto sent = json::Value::parse(body, nullptr, false);
        // A request that offers tools counts as chat, any other as one-shot. A body that is not a
        // JSON object counts as one-shot too, as parsing does not throw. The reply is used up even
        // when it is an error.
        ScriptedReply reply = state->next_reply(sent.is_object() && sent.contains("tools"));
        if (reply.status != 200)
            return Answer::respond({reply.status, reply.error_body, "application/json", {}});
        // The frames and the position are shared, so copies of the source go on from the same
        // place, and the lambda can advance the count without being mutable.
        auto frames = std::make_shared<std::vector<std::string>>(frames_of(reply));
        auto next = std::make_shared<std::size_t>(0);
        // The count falls when the source is released: the reply ended, or its client left.
        auto open = std::shared_ptr<void>(nullptr, [state = state](void*) { --state->open_streams; });
        ++state->open_streams;
        // Holding `open` is what keeps this stream counted. The coroutine reads its captures from
        // the lambda object, which therefore has to outlive each call.
        auto source = [this, frames, next, pause = reply.pause,
                       open]() -> boost::asio::awaitable<std::optional<std::string>> {
            if (*next >= frames->size())
                co_return std::nullopt;
            // The first frame goes out at once and the pause comes before each later one: three
            // frames at 50 ms wait 100 ms in total. as_tuple returns a timer error as a value
            // instead of throwing it.
            if (pause.count() > 0 && *next > 0) {
                boost::asio::steady_timer timer(io, pause);
                co_await timer.async_wait(boost::asio::as_tuple(boost::asio::use_awaitable));
            }
            co_return (*frames)[(*next)++];
        };
        return Answer::stream({200, "", "text/event-stream", {}}, std::move(source), reply.cut);
    }

    FakeProvider& owner;
    std::shared_ptr<State> state;
    boost::asio::io_context io;
    loopback_http::Server http;
    std::thread thread;
};

FakeProvider::FakeProvider(std::string key)
    : state_(std::make_shared<State>())
{
    state_->key = std::move(key);
    // Comes last because the server thread may use the state, and this object, at once.
    server_ = std::make_unique<Server>(*this, state_);
}

// Stops and joins the server thread while the other members still exist; its handlers reach this
// object through owner.
FakeProvider::~FakeProvider() { server_.reset(); }

std::string FakeProvider::base_url() const { return fmt::format("http://127.0.0.1:{}/v1", server_->http.port()); }

void FakeProvider::script(std::vector<ScriptedReply> replies)
{
    // Adds to the queue, so replies left from an earlier call are taken first.
    std::lock_guard lock(state_->mutex);
    for (auto& reply : replies)
        state_->replies.push_back(std::move(reply));
}

void FakeProvider::set_transcript(std::string text)
{
    std::lock_guard lock(state_->mutex);
    state_->transcript = std::move(text);
}

void FakeProvider::set_speech_length(std::chrono::milliseconds length)
{
    std::lock_guard lock(state_->mutex);
    state_->speech_length = length;
}

std::vector<RecordedRequest> FakeProvider::requests() const
{
    std::lock_guard lock(state_->mutex);
    return state_->requests;
}

// Works on the copy that requests() makes and takes no lock itself; locking here as well would
// deadlock.
std::vector<json::Value> FakeProvider::bodies(std::string_view path) const
{
    std::vector<json::Value> bodies;
    for (const RecordedRequest& request : requests())
        if (request.path == path)
            bodies.push_back(request.json());
    return bodies;
}

std::vector<json::Value> FakeProvider::completions() const { return bodies("/v1/chat/completions"); }

std::vector<json::Value> FakeProvider::speeches() const { return bodies("/v1/audio/speech"); }

// The count falls on the server's side when a stream is released, so just after a client leaves it
// may still include that stream.
std::size_t FakeProvider::open_streams() const { return state_->open_streams; }

}  // namespace fake_provider
