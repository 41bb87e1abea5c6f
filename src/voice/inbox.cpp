/*
 * Passes data from other threads to the session task through three queues and a few flags under
 * one lock. Producers store their item, release the lock and then call the session's waker; the
 * session answers by taking items one by one through the next_ methods. Two signals run the other
 * way: the condition variable frees a blocked report, and the relay room waker lets the relay's
 * reader continue. Closing the senders and ending the session both release blocked reports.
 */
#include "voice/inbox.hpp"

#include <utility>

namespace voice {

Offer SessionInbox::offer_chunk(std::string chunk)
{
    {
        std::lock_guard lock(mutex_);
        if (senders_closed_ || ended_)
            return Offer::closed;
        // With 64 chunks waiting the new one is dropped and the older ones keep their place.
        if (microphone_.size() >= microphone_capacity) {
            ++dropped_;
            return Offer::full;
        }
        microphone_.push_back(std::move(chunk));
    }
    // wake() takes the same non-recursive lock, so it must run after the scope above has released
    // it.
    wake();
    return Offer::accepted;
}

std::uint64_t SessionInbox::dropped_chunks()
{
    std::lock_guard lock(mutex_);
    return dropped_;
}

void SessionInbox::report(PlaybackReport report)
{
    {
        std::unique_lock lock(mutex_);
        // The two flags are part of the condition because a closed or ended session takes no more
        // reports, and a wait for room alone might never return.
        room_.wait(lock, [&] { return playback_.size() < playback_capacity || senders_closed_ || ended_; });
        if (senders_closed_ || ended_)
            return;
        playback_.push_back(std::move(report));
    }
    wake();
}

void SessionInbox::request_stop()
{
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake();
}

void SessionInbox::close_senders()
{
    {
        std::lock_guard lock(mutex_);
        senders_closed_ = true;
    }
    room_.notify_all();
    wake();
}

void SessionInbox::set_waker(std::function<void()> wake)
{
    std::lock_guard lock(mutex_);
    waker_ = std::move(wake);
}

void SessionInbox::push_relay(RelayMessage message)
{
    {
        // Capacity is not enforced here; the reader has to ask relay_full() before it reads on.
        std::lock_guard lock(mutex_);
        relay_.push_back(std::move(message));
    }
    wake();
}

bool SessionInbox::relay_full()
{
    std::lock_guard lock(mutex_);
    // False once ended, so the reader does not wait for room that nobody will make.
    return !ended_ && relay_.size() >= relay_capacity;
}

void SessionInbox::set_relay_room_waker(std::function<void()> wake)
{
    std::lock_guard lock(mutex_);
    relay_room_waker_ = std::move(wake);
}

RelayMessage SessionInbox::take_relay()
{
    // Measured before the pop: going from 64 to 63 calls the waker, going from 63 to 62 does not.
    // The waker runs with the lock held, so it must not call back into the inbox.
    const bool was_full = relay_.size() >= relay_capacity;
    RelayMessage message = std::move(relay_.front());
    relay_.pop_front();
    if (was_full && relay_room_waker_)
        relay_room_waker_();
    return message;
}

InboxItem SessionInbox::next_before_conversation()
{
    std::lock_guard lock(mutex_);
    // Closed senders count as a stop here, whereas in the conversation the waiting chunks and
    // reports are handed out first.
    if (stop_ || senders_closed_)
        return StopRequested{};
    if (!relay_.empty())
        return take_relay();
    return std::monostate{};
}

InboxItem SessionInbox::next_in_conversation()
{
    std::lock_guard lock(mutex_);
    if (stop_)
        return StopRequested{};
    if (!microphone_.empty()) {
        MicrophoneChunk chunk{std::move(microphone_.front())};
        microphone_.pop_front();
        return chunk;
    }
    if (!playback_.empty()) {
        PlaybackReport report = std::move(playback_.front());
        playback_.pop_front();
        room_.notify_all();
        return report;
    }
    // Reached only when both sender queues are empty, so nothing accepted before the close is lost
    // to it. From then on it hides relay messages still waiting.
    if (senders_closed_)
        return QueueClosed{};
    if (!relay_.empty())
        return take_relay();
    return std::monostate{};
}

void SessionInbox::end()
{
    std::function<void()> relay_room;
    {
        std::lock_guard lock(mutex_);
        ended_ = true;
        waker_ = nullptr;
        // Taken out under the lock and called after it, so the reader gets this last call without
        // the lock held.
        relay_room = std::exchange(relay_room_waker_, nullptr);
    }
    room_.notify_all();
    if (relay_room)
        relay_room();
}

void SessionInbox::wake()
{
    std::function<void()> waker;
    {
        std::lock_guard lock(mutex_);
        // Calling a copy leaves the lock free for a waker that uses the inbox. A copy taken just
        // before end() can still run after it.
        waker = waker_;
    }
    if (waker)
        waker();
}

}  // namespace voice
