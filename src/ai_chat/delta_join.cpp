/*
 * Compacts an event list in place, folding a delta into the last kept event when both are deltas
 * with the same id.
 */
#include "ai_chat/delta_join.hpp"

namespace ai_chat {

void join_adjacent_deltas(std::vector<records::BackendStreamEvent>& events)
{
    std::size_t kept = 0;
    for (std::size_t next = 0; next < events.size(); ++next) {
        auto* delta = std::get_if<records::ChatDeltaEvent>(&events[next]);
        auto* last = kept > 0 ? std::get_if<records::ChatDeltaEvent>(&events[kept - 1]) : nullptr;
        if (delta && last && last->id == delta->id) {
            last->text += delta->text;
            continue;
        }
        // Until a delta is joined the two indexes are equal, and an event must not be moved onto
        // itself.
        if (kept != next)
            events[kept] = std::move(events[next]);
        ++kept;
    }
    events.resize(kept);
}

}  // namespace ai_chat
