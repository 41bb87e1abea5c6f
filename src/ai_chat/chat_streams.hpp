#pragma once
// The readers of the running chat streams. Each reads on a thread of its own,
// since a reply may take minutes and its reads block; nothing waits for it.
// When the program ends, `stop()` closes the way to the pages first, so that
// no reader emits into a shell that is going away, then gives the readers a
// moment to notice and finish.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/desktop/bridge.hpp"

namespace ai_chat {

class ChatStreams : public std::enable_shared_from_this<ChatStreams> {
public:
    // Runs `reader` on a new thread; false, with nothing started, once stopped.
    bool start(std::function<void()> reader);

    // Emits one chat stream event; false once stopped.
    bool deliver(platform::EventSink& events, std::string event_json);

    // No event passes after this returns. Waits up to `grace` for the readers
    // to end; a reader still blocked on the network then ends on its own.
    void stop(std::chrono::milliseconds grace = std::chrono::seconds(2));

    // Readers not yet ended.
    std::size_t running() const;
    // Waits until no reader runs; false when `limit` passed first.
    bool wait_idle(std::chrono::milliseconds limit) const;

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable idle_;
    bool stopped_ = false;
    std::size_t running_ = 0;
};

}  // namespace ai_chat
