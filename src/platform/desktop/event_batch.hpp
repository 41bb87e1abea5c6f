#pragma once
// Events on their way to the pages, gathered so that each page evaluates one script a
// frame instead of one per event: a page pays a fixed cost for every evaluation,
// whatever it carries, and a fast stream (a chat reply, a terminal's output) can
// make thousands a second. Gathering never reorders: an event reaches the pages
// before any work posted to the main thread after it was emitted, and after any
// work posted before.
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/desktop/bridge.hpp"

namespace platform {

struct PendingEvent {
    std::string script;  // what the page evaluates for it; empty for an event with bytes
    std::optional<std::string> target;  // a window's label, or every window
    std::shared_ptr<const BytesEvent> bytes{};
};

// What one window receives of a batch, in the order the events were emitted: runs of
// script, and between them the events whose bytes the platform hands over as they are.
struct Delivery {
    std::string script;
    std::shared_ptr<const BytesEvent> bytes;  // when set, the script is empty
};

class EventBatch {
public:
    // Queues one event; true when the queue was empty, so that the caller arms the
    // one flush of this batch.
    bool add(PendingEvent event);

    // The position after the events queued so far, which work posted now must not
    // overtake.
    std::uint64_t mark() const;

    // The queued events up to `position`, in the order they were queued.
    std::vector<PendingEvent> take_through(std::uint64_t position);
    // Every queued event; the next add arms a flush again.
    std::vector<PendingEvent> take_all();

    // Every event of the batch that one window is to receive. Scripts in a row join in
    // one; an event with bytes goes between them when `bytes_handed_over`, and joins
    // them with its bytes in Base64 otherwise.
    static std::vector<Delivery> deliveries_for(const std::vector<PendingEvent>& events, const std::string& label,
                                                bool bytes_handed_over);

private:
    mutable std::mutex mutex_;
    std::vector<PendingEvent> queued_;
    std::uint64_t queued_before_ = 0;  // the position of queued_.front()
    bool flush_armed_ = false;
};

}  // namespace platform
