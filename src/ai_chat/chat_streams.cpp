/*
 * Runs each reader on a detached thread and counts it, with one mutex guarding both the count and
 * the stop flag. Events go out under that mutex too, and stopping sets the flag, then waits for
 * the count to reach zero.
 */
#include "ai_chat/chat_streams.hpp"

#include <thread>

#include "records/events.hpp"

namespace ai_chat {

bool ChatStreams::start(std::function<void()> reader)
{
    {
        std::lock_guard lock(mutex_);
        if (stopped_)
            return false;
        // Counted under the lock that checked the flag, before the thread exists, so a stop that
        // follows already waits for it.
        ++running_;
    }
    // The captured `self` keeps the mutex and count alive until the detached thread is done; the
    // object must therefore be owned by a `shared_ptr`.
    std::thread([self = shared_from_this(), reader = std::move(reader)] {
        reader();
        std::lock_guard lock(self->mutex_);
        --self->running_;
        self->idle_.notify_all();
    }).detach();
    return true;
}

bool ChatStreams::deliver(platform::EventSink& events, std::string event_json)
{
    // The page's text is made here, on the reader's thread, not on the main thread.
    platform::Reply payload(json::Text{std::move(event_json)});
    payload.prepare_for_page();
    std::lock_guard lock(mutex_);
    if (stopped_)
        return false;
    // Emitted with the lock held, so no stop can fall between check and emit; the sink must not
    // call back into this object on the same thread.
    events.emit(std::string(records::event_names::chat_stream), std::move(payload));
    return true;
}

void ChatStreams::stop(std::chrono::milliseconds grace)
{
    {
        std::lock_guard lock(mutex_);
        stopped_ = true;
    }
    // Called after the lock is released, since it takes the same mutex and ending readers need
    // that mutex to count down.
    wait_idle(grace);
}

std::size_t ChatStreams::running() const
{
    std::lock_guard lock(mutex_);
    return running_;
}

bool ChatStreams::wait_idle(std::chrono::milliseconds limit) const
{
    std::unique_lock lock(mutex_);
    return idle_.wait_for(lock, limit, [this] { return running_ == 0; });
}

}  // namespace ai_chat
