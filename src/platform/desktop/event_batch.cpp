#include "platform/desktop/event_batch.hpp"

#include <algorithm>
#include <iterator>
#include <utility>

namespace platform {

bool EventBatch::add(PendingEvent event)
{
    std::lock_guard lock(mutex_);
    queued_.push_back(std::move(event));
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
    if (position <= queued_before_)
        return {};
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

std::string EventBatch::script_for(const std::vector<PendingEvent>& events, const std::string& label)
{
    std::string script;
    for (const auto& event : events)
        if (!event.target || *event.target == label)
            script += event.script;
    return script;
}

}  // namespace platform
