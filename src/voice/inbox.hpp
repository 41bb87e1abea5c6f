#pragma once
// What reaches a running voice session from outside its task: the stop request, the
// microphone chunks (at most 64 waiting), the playback reports (at most 8) and the
// relay's messages (at most 64), read by a task of their own that stops reading
// while they wait, so that a relay sending faster than the session takes its
// messages fills the connection's buffers and not this process's memory. The session takes one thing at a
// time in a fixed order: stop, microphone, playback, relay.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>

#include "records/voice.hpp"

namespace voice {

struct PlaybackIdle { };
struct PlaybackPlayed {
    std::string itemId;
    std::uint64_t playedMs = 0;
};
using PlaybackReport = std::variant<PlaybackIdle, PlaybackPlayed>;

struct RelayFrame {
    records::VoiceServerFrame frame;
};
struct RelayUnreadable {
    std::string error;
};
struct RelayClosed { };
using RelayMessage = std::variant<RelayFrame, RelayUnreadable, RelayClosed>;

struct StopRequested { };
struct MicrophoneChunk {
    std::string data;
};
struct QueueClosed { };
using InboxItem =
    std::variant<std::monostate, StopRequested, MicrophoneChunk, PlaybackReport, RelayMessage, QueueClosed>;

enum class Offer { accepted, full, closed };

class SessionInbox {
public:
    static constexpr std::size_t microphone_capacity = 64;
    static constexpr std::size_t playback_capacity = 8;
    static constexpr std::size_t relay_capacity = 64;

    // --- the runtime's side ---
    // Never waits: a full queue drops the chunk and counts it.
    Offer offer_chunk(std::string chunk);
    std::uint64_t dropped_chunks();
    // Waits while 8 reports are queued; dropped once the session has ended.
    void report(PlaybackReport report);
    void request_stop();
    // The runtime has let go of the session: its queues close.
    void close_senders();

    // --- the session's side ---
    // Called from other threads whenever something arrives.
    void set_waker(std::function<void()> wake);
    void push_relay(RelayMessage message);
    // Whether the relay's reader must wait before it reads the next message:
    // the queue is full and the session still runs.
    bool relay_full();
    // Called, from the session's thread, when a message leaves a full relay
    // queue, and when the session ends.
    void set_relay_room_waker(std::function<void()> wake);
    // The next item in the fixed order; monostate when there is none. Before the
    // conversation only the stop and the relay count: chunks and reports wait.
    InboxItem next_in_conversation();
    InboxItem next_before_conversation();
    // The task has ended: the report queue closes, a waiting report returns.
    void end();

private:
    void wake();
    // With the lock held: the relay's oldest message, telling the reader when that made room.
    RelayMessage take_relay();

    std::mutex mutex_;
    std::condition_variable room_;
    std::function<void()> waker_;
    std::function<void()> relay_room_waker_;
    bool stop_ = false;
    bool senders_closed_ = false;
    bool ended_ = false;
    std::deque<std::string> microphone_;
    std::deque<PlaybackReport> playback_;
    std::deque<RelayMessage> relay_;
    std::uint64_t dropped_ = 0;
};

}  // namespace voice
