#include "voice/inbox.hpp"

namespace voice {

Offer SessionInbox::offer_chunk(std::string chunk)
{
    {
        std::lock_guard lock(mutex_);
        if (senders_closed_ || ended_)
            return Offer::closed;
        if (microphone_.size() >= microphone_capacity) {
            ++dropped_;
            return Offer::full;
        }
        microphone_.push_back(std::move(chunk));
    }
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
        std::lock_guard lock(mutex_);
        relay_.push_back(std::move(message));
    }
    wake();
}

InboxItem SessionInbox::next_before_conversation()
{
    std::lock_guard lock(mutex_);
    if (stop_ || senders_closed_)
        return StopRequested{};
    if (!relay_.empty()) {
        RelayMessage message = std::move(relay_.front());
        relay_.pop_front();
        return message;
    }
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
    if (senders_closed_)
        return QueueClosed{};
    if (!relay_.empty()) {
        RelayMessage message = std::move(relay_.front());
        relay_.pop_front();
        return message;
    }
    return std::monostate{};
}

void SessionInbox::end()
{
    {
        std::lock_guard lock(mutex_);
        ended_ = true;
        waker_ = nullptr;
    }
    room_.notify_all();
}

void SessionInbox::wake()
{
    std::function<void()> waker;
    {
        std::lock_guard lock(mutex_);
        waker = waker_;
    }
    if (waker)
        waker();
}

}  // namespace voice
