/*
 * Holds back at most one delta and delivers it when its time is up, when another kind of event or
 * a delta with another id arrives, or on destruction. The caller of `relay` and the timer thread
 * share the waiting delta, its deadline and the flags under one mutex, which stays held during
 * delivery so that events keep their order.
 */
#include "ai_chat/delta_window.hpp"

#include <utility>
#include <variant>

#include "json/write.hpp"

namespace ai_chat {

DeltaWindow::DeltaWindow(std::function<bool(std::string event_json)> deliver, std::chrono::milliseconds length)
    : deliver_(std::move(deliver))
    , length_(length)
    , timer_([this] { send_when_due(); })
{
}

DeltaWindow::~DeltaWindow()
{
    {
        std::unique_lock lock(mutex_);
        closing_ = true;
        send_waiting(lock);
    }
    changed_.notify_all();
    timer_.join();
}

bool DeltaWindow::relay(records::BackendStreamEvent event)
{
    std::unique_lock lock(mutex_);
    if (refused_)
        return false;
    if (auto* delta = std::get_if<records::ChatDeltaEvent>(&event)) {
        if (waiting_ && waiting_->id == delta->id) {
            waiting_->text += delta->text;
            return true;
        }
        if (!send_waiting(lock))
            return false;
        waiting_ = std::move(*delta);
        // Only the first delta sets the deadline; text joined to it later does not push it back,
        // so a steady flow cannot hold the text forever.
        due_ = std::chrono::steady_clock::now() + length_;
        changed_.notify_all();
        return true;
    }
    return send_waiting(lock) && send(event);
}

// Called with the lock held: the timer and the reader never send at once.
bool DeltaWindow::send_waiting(std::unique_lock<std::mutex>&)
{
    if (!waiting_)
        return !refused_;
    records::BackendStreamEvent delta = std::move(*waiting_);
    waiting_.reset();
    return send(delta);
}

bool DeltaWindow::send(const records::BackendStreamEvent& event)
{
    if (refused_ || !deliver_(json::write_text(event)))
        refused_ = true;
    return !refused_;
}

void DeltaWindow::send_when_due()
{
    std::unique_lock lock(mutex_);
    while (!closing_) {
        if (!waiting_) {
            changed_.wait(lock, [this] { return closing_ || waiting_.has_value(); });
            continue;
        }
        const auto due = due_;
        if (changed_.wait_until(lock, due, [this] { return closing_; }))
            break;
        // During the wait the delta may have been sent and replaced by a newer one, whose own
        // later deadline then applies.
        if (waiting_ && std::chrono::steady_clock::now() >= due_)
            send_waiting(lock);
    }
}

}  // namespace ai_chat
