/*
 * Admits a user to the voice socket and runs the conversation as coroutines side by side: one
 * turns the client's frames into calls on a VoiceService, one writes the outbox, one keeps time
 * and, with the realtime bridge, one talks to the provider. The first to finish cancels the
 * others. `open` claims the user's slot and hands the upgraded socket to `converse`, which
 * attaches an outbox, works out the time allowed and records the seconds used at the end. The map
 * of conversations holds weak pointers under `mutex_`, so a slot lasts as long as its conversation
 * object.
 */
#include "server/voice/voice_relay.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base64/base64.hpp"
#include "clock/now_millis.hpp"
#include "server/voice/frames.hpp"
#include "server/voice/pcm.hpp"
#include "server/voice/realtime_bridge.hpp"
#include "text/utf8.hpp"
#include "text/white_space.hpp"
#include "json/read.hpp"

namespace server_voice {
namespace {

namespace asio = boost::asio;
namespace websocket = boost::beast::websocket;
using namespace asio::experimental::awaitable_operators;
using Clock = std::chrono::steady_clock;
using records::VoiceRelayErrorKind;
using server_router::error_response;
// Gives socket and timer errors back as values, so a connection that closes is a result to test
// and not an exception that would skip the accounting at the end of `converse`.
constexpr auto as_tuple = asio::as_tuple(asio::use_awaitable);

constexpr std::size_t max_message_bytes = 256 * 1024;
// The length of one second of PCM as padded Base64, so that an audio frame can be refused by its
// text's size before anything is decoded.
constexpr std::size_t max_audio_text = base64::encoded_length(1000 * bytes_per_ms, base64::standard_padded);
constexpr std::size_t max_persona_bytes = 4 * 400;  // 400 characters of up to four bytes
constexpr auto config_wait = std::chrono::seconds(15);

constexpr std::string_view budget_text =
    "This month's voice time on this server is used up. It starts again next month.";
constexpr std::string_view expired_text = "This voice conversation reached its time limit.";

// A query value of at most `longest` bytes made only of the characters `allowed`
// takes; none otherwise.
template <class Allowed>
std::string query_text(const server_router::Request& request, std::string_view name, std::size_t longest,
                       Allowed allowed)
{
    auto value = server_router::query_value(request, name);
    if (!value)
        return {};
    // Trimmed first, so white space around the value does not count towards its length. A value
    // that breaks a rule is dropped whole, not shortened, and the caller treats it like a missing
    // one.
    std::string text(text::trim_white_space(*value));
    if (text.size() > longest || !std::ranges::all_of(text, allowed))
        return {};
    return text;
}

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_name_char(char c) { return is_letter(c) || (c >= '0' && c <= '9') || c == '_' || c == '-'; }

VoiceOptions options_of(const server_router::Request& request, const server_ai::AiSettings& settings)
{
    VoiceOptions options;
    options.voice = query_text(request, "voice", 32, is_name_char);
    if (options.voice.empty())
        options.voice = settings.speech_voice.empty() ? "alloy" : settings.speech_voice;
    const std::string speed = query_text(request, "speed", 24, [](char c) { return c != ' '; });
    char* end = nullptr;
    const double read = speed.empty() ? 1.0 : std::strtod(speed.c_str(), &end);
    // `end` stays null when no speed was given. Text left over after the number or a value that is
    // not finite gives the normal speed, while a number out of range is clamped: "2" becomes 1.5,
    // "1.2x" becomes 1.0.
    options.speed = (std::isfinite(read) && (!end || *end == '\0')) ? std::clamp(read, 0.25, 1.5) : 1.0;
    options.locale = query_text(request, "locale", 12, [](char c) { return is_letter(c) || c == '-' || c == '_'; });
    // The part before the first separator, kept only at two or three letters: "pt-BR" gives "pt",
    // while "x-test" leaves the language empty. Setting bit 0x20 lowers an ASCII letter, which is
    // enough because the locale's filter has let only letters through here.
    const std::string language = options.locale.substr(0, options.locale.find_first_of("-_"));
    if (language.size() == 2 || language.size() == 3)
        std::ranges::transform(language, std::back_inserter(options.language),
                               [](char c) { return static_cast<char>(c | 0x20); });
    options.time_zone = query_text(request, "tz", 64, [](char c) { return is_name_char(c) || c == '/' || c == '+'; });
    return options;
}

// The socket's frames queued for its writer; the last one closes it after it.
VoiceClient client_of(const std::shared_ptr<server_net::Outbox>& outbox)
{
    // Both callbacks share ownership of the outbox, so a service may still call them after the
    // coroutine that made it has let go.
    return {[outbox](std::string frame) { outbox->push(std::move(frame)); },
            [outbox](std::string frame) {
                outbox->push(std::move(frame));
                outbox->close(websocket::close_code::normal);
            }};
}

// The whole socket for a server with no voice provider.
asio::awaitable<void> say_not_configured(server_net::WebSocket& socket)
{
    // Written straight to the socket, with no outbox, because nothing else writes here. The text
    // is a local of the coroutine and so outlives the write that points at it.
    const std::string text = error_frame(VoiceRelayErrorKind::upstreamError, server_ai::not_configured_text);
    socket.text(true);
    co_await socket.async_write(asio::buffer(text), as_tuple);
    co_await socket.async_close(websocket::close_code::normal, as_tuple);
}

}  // namespace

// One user's conversation, held while its socket lives.
struct VoiceRelay::Conversation {
    VoiceRelay& relay;
    const std::string user_id;
    VoiceOptions options;
    std::stop_source ending;
    std::shared_ptr<server_net::Outbox> outbox;  // set once the socket is open, under the relay's lock

    // By now the last shared pointer is gone, so this conversation's own slot reads as expired.
    // The check is still needed: between that moment and the lock, `claim` may have given the slot
    // to a new conversation of the same user, which must stay. The relay has to outlive its
    // conversations, since its lock is taken here.
    ~Conversation()
    {
        ending.request_stop();
        std::lock_guard lock(relay.mutex_);
        auto found = relay.conversations_.find(user_id);
        if (found != relay.conversations_.end() && found->second.expired())
            relay.conversations_.erase(found);
    }
};

VoiceRelay::VoiceRelay(server_auth::Accounts& accounts, server_ai::Assistant& assistant)
    : accounts_(accounts)
    , assistant_(assistant)
    , settings_(assistant.settings())
{
}

void VoiceRelay::add_routes(server_router::Router& router)
{
    router.add("GET", "/v1/ai/voice/ws", server_router::member_endpoint(this, &VoiceRelay::open));
}

void VoiceRelay::shut_down()
{
    // Declared outside the locked block on purpose. If one of these pointers turns out to be the
    // last, its release runs the destructor above, which takes `mutex_` itself and would deadlock
    // under the lock.
    std::vector<std::shared_ptr<Conversation>> open;
    std::vector<std::shared_ptr<server_net::Outbox>> outboxes;
    {
        std::lock_guard lock(mutex_);
        shut_down_ = true;
        for (auto& [user, conversation] : conversations_)
            if (auto held = conversation.lock()) {
                if (held->outbox)
                    outboxes.push_back(held->outbox);
                open.push_back(std::move(held));
            }
    }
    for (const auto& conversation : open)
        conversation->ending.request_stop();
    for (const auto& outbox : outboxes)
        outbox->close(websocket::close_code::going_away);
}

bool VoiceRelay::attach(Conversation& conversation, std::shared_ptr<server_net::Outbox> outbox)
{
    // Storing the outbox and reading `shut_down_` under one lock closes the gap with `shut_down`:
    // either that call finds the outbox and closes it, or this one returns false and `converse`
    // closes it.
    std::lock_guard lock(mutex_);
    conversation.outbox = std::move(outbox);
    return !shut_down_ && !conversation.ending.stop_requested();
}

std::shared_ptr<VoiceRelay::Conversation> VoiceRelay::claim(const std::string& user_id)
{
    std::lock_guard lock(mutex_);
    // A new user's slot is an empty weak pointer, which counts as expired, so one test covers both
    // a first conversation and one that has ended. Test and assignment share the lock, so of two
    // simultaneous requests only one gets the slot.
    auto& slot = conversations_[user_id];
    if (shut_down_ || !slot.expired())
        return nullptr;
    std::shared_ptr<Conversation> conversation(new Conversation{*this, user_id, {}, {}, nullptr});
    slot = conversation;
    return conversation;
}

asio::awaitable<server_router::Answer> VoiceRelay::open(const server_router::Request& request,
                                                        const server_router::Captures&)
{
    auto principal = accounts_.authenticate(request);
    if (!principal)
        co_return server_router::Answer{principal.error(), {}};
    if (!request.websocket_upgrade)
        co_return server_router::Answer{error_response(426, "upgrade_required", "This endpoint is a WebSocket."), {}};
    // The cascade also needs an agent, which `converse` dereferences without a check. These
    // refusals come before `claim`, so they never occupy the user's slot.
    const auto voice = settings_.voice();
    if (voice == server_ai::AiSettings::Voice::none ||
        (voice == server_ai::AiSettings::Voice::cascade && !assistant_.agent()))
        co_return server_router::Answer{{}, say_not_configured};
    auto conversation = claim(principal->user_id);
    if (!conversation)
        co_return server_router::Answer{error_response(429, "voice_session_running", session_running_text), {}};
    conversation->options = options_of(request, settings_);
    // The conversation is held by the socket's session alone: an upgrade that never
    // completes lets the user's slot go with it.
    co_return server_router::Answer{
        {}, [this, conversation](server_net::WebSocket& socket) { return converse(socket, conversation); }};
}

asio::awaitable<void> VoiceRelay::converse(server_net::WebSocket& socket, std::shared_ptr<Conversation> conversation)
{
    socket.set_option(websocket::stream_base::timeout{std::chrono::seconds(30), std::chrono::seconds(50), true});
    socket.read_message_max(max_message_bytes);
    auto strand = co_await asio::this_coro::executor;
    auto outbox = std::make_shared<server_net::Outbox>(strand, server_net::Outbox::Bound{4096, 16u << 20});
    const bool going_on = attach(*conversation, outbox);
    const VoiceClient client = client_of(outbox);
    const std::string& user_id = conversation->user_id;
    if (!going_on) {
        outbox->close(websocket::close_code::going_away);
        co_await outbox->write_to(socket, false);
        co_return;
    }

    // The time this conversation may take: its limit, or what is left of the month's budget.
    auto allowed = std::chrono::duration_cast<std::chrono::milliseconds>(settings_.voice_session_limit);
    bool budget_bound = false;
    if (settings_.monthly_voice_seconds > 0) {
        auto used = assistant_.store().voice_seconds_this_month(user_id, clock_time::now_millis());
        if (!used)
            std::fprintf(stderr, "zintra-server: %s\n", used.error().c_str());
        const auto left = std::chrono::seconds(settings_.monthly_voice_seconds - used.value_or(0));
        // On a tie the budget counts as the bound, which decides the error the client gets at the
        // end. With a limit of 600 s, a budget of 9000 s and 8700 s used, 300 s are left and the
        // budget binds; with 9100 s used the negative rest becomes zero and the conversation ends
        // before any service is made.
        if (left <= allowed) {
            allowed = std::max(left, std::chrono::seconds(0));
            budget_bound = true;
        }
    }
    if (budget_bound && allowed.count() == 0) {
        client.end(error_frame(VoiceRelayErrorKind::budgetExceeded, budget_text));
        co_await outbox->write_to(socket, false);
        co_return;
    }

    const bool realtime = settings_.voice() == server_ai::AiSettings::Voice::realtime;
    // Kept under its own type because `run` is not part of VoiceService; the frames reach either
    // service through the `voice` reference.
    std::unique_ptr<RealtimeBridge> bridge;
    std::unique_ptr<VoiceService> service;
    if (realtime) {
        bridge = std::make_unique<RealtimeBridge>(settings_, conversation->options, client);
    } else {
        service = std::make_unique<Cascade>(
            CascadeServices{*assistant_.provider(), *assistant_.agent(), assistant_.workers()}, user_id,
            conversation->options, client, conversation->ending);
    }
    VoiceService& voice = bridge ? static_cast<VoiceService&>(*bridge) : *service;
    const std::string& model = realtime ? settings_.realtime_model : settings_.default_model;
    const auto opened = Clock::now();
    // Empty until the first config. It gates the other frames, starts the conversation's limit and
    // is where the charged time begins, so waiting for a config costs the user nothing.
    std::optional<Clock::time_point> ready_at;
    asio::steady_timer clock(strand);

    // Only a failed read ends this loop, and with it the conversation. A bad frame is answered
    // with a warning, and after a stop the loop goes on reading while the writer finishes.
    auto read_frames = [&]() -> asio::awaitable<void> {
        boost::beast::flat_buffer buffer;
        for (;;) {
            buffer.clear();
            auto [error, read] = co_await socket.async_read(buffer, as_tuple);
            if (error)
                co_return;
            auto warn = [&](std::string_view why) { client.send(error_frame(VoiceRelayErrorKind::badFrame, why)); };
            if (socket.got_binary()) {
                warn("The relay reads text frames only.");
                continue;
            }
            auto frame = json::read_text<records::VoiceControlFrame>(boost::beast::buffers_to_string(buffer.data()));
            if (!frame) {
                warn("That frame could not be read.");
                continue;
            }
            if (auto* config = std::get_if<records::VoiceConfigFrame>(&*frame)) {
                voice.configure(std::string(text::utf8_prefix(config->persona, max_persona_bytes)));
                // A later config still changes the persona, but sends no second `ready` and does
                // not restart the clock.
                if (!ready_at) {
                    ready_at = Clock::now();
                    // Wakes `keep_time` to work out its deadline anew. Without this the timer
                    // would run to the end of the config's wait, find `ready_at` set and end the
                    // conversation as if its limit were reached.
                    clock.cancel();
                    client.send(frame_text(records::VoiceReadyFrame{conversation->options.voice,
                                                                    model.empty() ? std::string("default") : model}));
                }
            } else if (!ready_at) {
                // This test comes before those for the other kinds, so even a stop sent ahead of
                // the config gets the warning and does not close the socket.
                warn("The first frame must be the config.");
            } else if (auto* audio = std::get_if<records::VoiceAudioFrame>(&*frame)) {
                std::string pcm;
                if (audio->data.size() > max_audio_text)
                    warn("An audio frame holds at most one second of sound.");
                else if (!base64::decode(audio->data, base64::standard_padded, pcm))
                    warn("The audio is not Base64.");
                else
                    voice.hear(pcm);
            } else if (auto* report = std::get_if<records::VoicePlaybackDoneFrame>(&*frame)) {
                voice.played(report->itemId, report->playedMs);
            } else {
                outbox->close(websocket::close_code::normal);  // stop
            }
        }
    };

    // The config's wait, then the conversation's limit; once past it, the end
    // frame is queued and the writer left to close.
    auto keep_time = [&]() -> asio::awaitable<void> {
        for (bool ended = false;;) {
            const auto deadline = ended       ? Clock::time_point::max()
                                  : !ready_at ? opened + config_wait
                                              : *ready_at + allowed;
            // The deadline is fixed before each wait. With the config arriving 3 s after opening
            // and 600 s allowed, the first deadline is 15 s; the cancel wakes the loop at 3 s,
            // which is too early to end anything, and the next round waits until 603 s.
            clock.expires_at(deadline);
            co_await clock.async_wait(as_tuple);
            if (ended || Clock::now() < deadline)
                continue;
            // From here the deadline is the clock's maximum, so the loop waits until it is
            // cancelled. Returning instead would cancel the writer before the last frame is out.
            ended = true;
            if (!ready_at)
                outbox->close(websocket::close_code::policy_error);
            else if (budget_bound)
                client.end(error_frame(VoiceRelayErrorKind::budgetExceeded, budget_text));
            else
                client.end(error_frame(VoiceRelayErrorKind::sessionExpired, expired_text));
        }
    };

    // `||` cancels the remaining operands once one completes, and resumes only when all of them
    // have finished, so the locals they capture by reference stay alive for them.
    if (bridge)
        co_await (read_frames() || outbox->write_to(socket, false) || keep_time() || bridge->run());
    else
        co_await (read_frames() || outbox->write_to(socket, false) || keep_time());
    if (ready_at) {
        const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - *ready_at);
        // Rounded up to whole seconds: 1 ms is charged as 1 s, 2000 ms as 2 s and 2001 ms as 3 s.
        const std::int64_t seconds = (spent.count() + 999) / 1000;
        if (auto added = assistant_.store().add_voice_seconds(user_id, clock_time::now_millis(), seconds); !added)
            std::fprintf(stderr, "zintra-server: %s\n", added.error().c_str());
    }
}

}  // namespace server_voice
