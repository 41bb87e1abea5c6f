/*
 * Holds events under a mutex and numbers them by a position that only grows, so a mark stays
 * meaningful after earlier events are taken. A caller takes either all events or those before a
 * mark, then shapes them for each window without the lock.
 */
#include "platform/desktop/event_batch.hpp"

#include <algorithm>
#include <iterator>
#include <utility>

#include "platform/desktop/bridge_protocol.hpp"

namespace platform {

bool EventBatch::add(PendingEvent event)
{
    std::lock_guard lock(mutex_);
    queued_.push_back(std::move(event));
    // The old flag decides, not the queue's length: after take_through() empties the queue this
    // still gives false, since only take_all() disarms.
    return !std::exchange(flush_armed_, true);
}

std::uint64_t EventBatch::mark() const
{
    std::lock_guard lock(mutex_);
    return queued_before_ + queued_.size();
}

std::vector<PendingEvent> EventBatch::take_through(std::uint64_t position)
{
    std::lock_guard lock(mutex_);
    // An earlier take already covered this mark; returning also keeps the unsigned subtraction
    // below from wrapping.
    if (position <= queued_before_)
        return {};
    // With 10 taken before, 5 queued and position 12, this takes 2 and leaves 3.
    auto count = static_cast<std::ptrdiff_t>(std::min<std::uint64_t>(position - queued_before_, queued_.size()));
    std::vector<PendingEvent> taken(std::make_move_iterator(queued_.begin()),
                                    std::make_move_iterator(queued_.begin() + count));
    queued_.erase(queued_.begin(), queued_.begin() + count);
    queued_before_ += static_cast<std::uint64_t>(count);
    // What is left keeps the flush already armed for it.
    return taken;
}

std::vector<PendingEvent> EventBatch::take_all()
{
    std::lock_guard lock(mutex_);
    std::vector<PendingEvent> taken = std::exchange(queued_, {});
    queued_before_ += taken.size();
    flush_armed_ = false;
    return taken;
}

std::vector<Delivery> EventBatch::deliveries_for(const std::vector<PendingEvent>& events, const std::string& label,
                                                 bool bytes_handed_over)
{
    std::vector<Delivery> deliveries;
    auto script = [&]() -> std::string& {
        // Script after bytes starts a new delivery to keep the order: a, b, bytes, c gives "ab",
        // bytes, "c".
        if (deliveries.empty() || deliveries.back().bytes)
            deliveries.emplace_back();
        return deliveries.back().script;
    };
    for (const auto& event : events) {
        if (event.target && *event.target != label)
            continue;
        if (!event.bytes)
            script() += event.script;
        else if (bytes_handed_over)
            deliveries.push_back({.script = {}, .bytes = event.bytes});
        else
            script() += event_script(event.bytes->event, event.bytes->with_base64_bytes());
    }
    return deliveries;
}

}  // namespace platform
