/*
 * Relays a conversation to a realtime provider over one WebSocket and turns its events into the
 * client's frames. Calls from the client's side only queue JSON events; `run` connects, then reads
 * and writes side by side until either loop ends. Events queued before the connection stands are
 * kept and written first. The queue, the timer and `ended_` have no lock, so calls and coroutines
 * must not run at the same time. Every ending goes through `fail`, which lets only the first
 * reason reach the client.
 */
#include "server/voice/realtime_bridge.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <cstdio>

#include "base64/base64.hpp"
#include "server/voice/frames.hpp"
#include "text/percent_encoding.hpp"
#include "json/value.hpp"

namespace server_voice {
namespace {

namespace asio = boost::asio;
using namespace asio::experimental::awaitable_operators;
using records::VoiceRelayErrorKind;
// Errors come back as values: cancelling the timer is the usual way to wake a waiter here and must
// not throw.
constexpr auto as_tuple = asio::as_tuple(asio::use_awaitable);

// Events waiting for the provider: about half a minute of the microphone's frames.
// A provider this far behind ends the conversation rather than the server's memory.
constexpr std::size_t waiting_events = 1024;
// 1 MiB, tested before parsing.
constexpr std::size_t longest_event = 1 << 20;

constexpr std::string_view unreachable_text = "The voice provider could not be reached.";
constexpr std::string_view closed_text = "The voice provider ended the conversation.";
constexpr std::string_view failed_text = "The voice provider failed.";
constexpr std::string_view behind_text = "The voice provider is not keeping up.";

std::string text_of(const json::Value& event, const char* name)
{
    auto found = event.find(name);
    return found != event.end() && found->is_string() ? found->get<std::string>() : std::string();
}

}  // namespace

std::string realtime_url(const server_ai::AiSettings& settings)
{
    std::string base = settings.realtime_base_url;
    // Only the four letters are replaced, so "https" keeps its s and becomes "wss"; a base that
    // already starts with "ws" stays as it is.
    if (base.starts_with("http"))
        base.replace(0, 4, "ws");
    while (base.ends_with('/'))
        base.pop_back();
    std::string url = base + "/realtime";
    if (!settings.realtime_model.empty())
        url += "?model=" + text::percent_encode_segment(settings.realtime_model, text::SegmentBytes::unreserved);
    return url;
}

RealtimeBridge::RealtimeBridge(const server_ai::AiSettings& settings, VoiceOptions options, VoiceClient client)
    : settings_(settings)
    , options_(std::move(options))
    , client_(std::move(client))
{
}

RealtimeBridge::~RealtimeBridge()
{
    if (socket_)
        socket_->cancel();
}

asio::awaitable<void> RealtimeBridge::run()
{
    // Until this is set, `send` only queues, as there is no one to wake.
    wake_.emplace(co_await asio::this_coro::executor);
    auto opened = co_await ws_client::connect_backend_socket(realtime_url(settings_), settings_.api_key);
    if (opened) {
        socket_ = std::move(*opened);
        // The loop that finishes first cancels the other, so a closed socket also ends a writer
        // that waits for events.
        co_await (read_events() || write_events());
        socket_->cancel();
    } else {
        std::fprintf(stderr, "zintra-server: the realtime voice provider: %s\n", opened.error().text.c_str());
        fail(unreachable_text);
    }
    // Has no effect when a reason was already given, such as the failed connection above or an
    // error event.
    fail(closed_text);
    // The client's frames are still being written: the conversation ends this wait.
    wake_->expires_at(asio::steady_timer::time_point::max());
    co_await wake_->async_wait(as_tuple);
}

void RealtimeBridge::configure(std::string persona)
{
    // The provider detects the user's turns itself, so `hear` only has to append audio.
    json::Value session = {
        {"modalities", {"audio", "text"}},
        {"instructions", spoken_context(options_, persona)},
        {"voice", options_.voice},
        {"input_audio_format", "pcm16"},
        {"output_audio_format", "pcm16"},
        {"input_audio_transcription", {{"model", "whisper-1"}}},
        {"turn_detection", {{"type", "server_vad"}}},
    };
    if (!options_.language.empty())
        session["input_audio_transcription"]["language"] = options_.language;
    send(json::Value{{"type", "session.update"}, {"session", std::move(session)}}.dump());
}

void RealtimeBridge::hear(std::string_view pcm)
{
    send(json::Value{{"type", "input_audio_buffer.append"}, {"audio", base64::encode(pcm, base64::standard_padded)}}
             .dump());
}

// The provider keeps the conversation's memory here, so the cut to what was heard is asked of it
// instead of being made on a text of our own.
void RealtimeBridge::played(const std::string& item_id, std::uint64_t played_ms)
{
    send(json::Value{
        {"type", "conversation.item.truncate"}, {"item_id", item_id}, {"content_index", 0}, {"audio_end_ms", played_ms}}
             .dump());
}

void RealtimeBridge::send(std::string event)
{
    if (ended_)
        return;
    if (to_provider_.size() >= waiting_events)
        return fail(behind_text);
    to_provider_.push_back(std::move(event));
    // Wakes `write_events` if it sleeps. If it is in the middle of a write nothing is lost, as it
    // looks at the queue again before it waits.
    if (wake_)
        wake_->cancel();
}

asio::awaitable<void> RealtimeBridge::write_events()
{
    for (;;) {
        while (!to_provider_.empty()) {
            // Taken out of the queue before the write suspends: meanwhile `send` may add events
            // and `fail` may clear them all.
            std::string event = std::move(to_provider_.front());
            to_provider_.pop_front();
            if (!co_await socket_->write_text(std::move(event)))
                co_return;
        }
        if (ended_)
            co_return;
        // A timer that never expires serves as a signal: `send` and `fail` cancel it, and the loop
        // then tests the queue and `ended_` again.
        wake_->expires_at(asio::steady_timer::time_point::max());
        co_await wake_->async_wait(as_tuple);
    }
}

asio::awaitable<void> RealtimeBridge::read_events()
{
    // `fail` may have been called while the connection was being made; then nothing is read and
    // `run` moves on at once.
    while (!ended_) {
        auto message = co_await socket_->read();
        if (!message)
            co_return;
        if (message->kind == ws_client::MessageKind::text)
            relay(message->payload);
    }
}

// One of the provider's events as the client's frame; events the client has no
// frame for are left out.
void RealtimeBridge::relay(const std::string& event_text)
{
    if (event_text.size() > longest_event)
        return fail(failed_text);
    // With false as the last argument, malformed text gives a discarded value instead of an
    // exception, and the test for an object catches it.
    const json::Value event = json::Value::parse(event_text, nullptr, false);
    if (!event.is_object())
        return fail(failed_text);
    const std::string type = text_of(event, "type");
    if (type == "response.audio.delta") {
        // Kept for the `speechStarted` frame, which names the item spoken over. The audio is
        // passed on as the Base64 it came in, neither decoded nor paced.
        speaking_item_ = text_of(event, "item_id");
        client_.send(frame_text(records::VoiceServerAudioFrame{text_of(event, "delta"), speaking_item_}));
    } else if (type == "response.audio_transcript.delta") {
        client_.send(
            frame_text(records::VoiceTranscriptFrame{records::ChatRole::assistant, text_of(event, "delta"), false}));
    } else if (type == "response.audio_transcript.done") {
        client_.send(frame_text(
            records::VoiceTranscriptFrame{records::ChatRole::assistant, text_of(event, "transcript"), true}));
    } else if (type == "conversation.item.input_audio_transcription.completed") {
        client_.send(
            frame_text(records::VoiceTranscriptFrame{records::ChatRole::user, text_of(event, "transcript"), true}));
    } else if (type == "input_audio_buffer.speech_started") {
        // Sent at each start of speech, even when nothing plays; the item stays unset until the
        // provider has sent audio.
        records::VoiceSpeechStartedFrame started;
        if (!speaking_item_.empty())
            started.itemId = speaking_item_;
        client_.send(frame_text(started));
    } else if (type == "response.done") {
        client_.send(frame_text(records::VoiceDoneFrame{}));
    } else if (type == "error") {
        // The provider's own words may quote the request, key and all: the client
        // is told only that it failed.
        fail(failed_text);
    }
}

void RealtimeBridge::fail(std::string_view message)
{
    // Set before anything else, so a second call returns here and the client gets one last frame.
    // Cancelling the socket and the timer then gets both loops out of their waits; either may
    // still be unset if this comes early.
    if (std::exchange(ended_, true))
        return;
    client_.end(error_frame(VoiceRelayErrorKind::upstreamError, message));
    to_provider_.clear();
    if (socket_)
        socket_->cancel();
    if (wake_)
        wake_->cancel();
}

}  // namespace server_voice
