#pragma once
// When an automation's own trigger wants it run: a "once" trigger at its
// `runAt`, a "recurring" one at each `anchorAt + k × intervalSeconds`, and an
// "email" one checks the mailbox at the same kind of slots. Only the latest
// slot that has come counts, so a server that was down runs a missed
// automation once, not once per missed slot.
#include <cstdint>
#include <optional>

#include "json/value.hpp"

namespace server_automations {

// A recurring automation runs at most once a minute, whatever its record says (tests
// shorten it).
inline constexpr std::int64_t shortest_interval_ms = 60'000;

struct Due {
    std::int64_t slot = 0;  // the instant the trigger named, epoch ms
    bool once = false;
    bool mail = false;  // a look into the mailbox, which runs only for new mail
};

// The slot due as of `now` that the automation has not run for yet; none for a switched-off,
// paused or finished automation, a trigger that is not a time, or a slot already run.
std::optional<Due> due_slot(const json::Value& automation, std::int64_t now,
                            std::int64_t shortest_ms = shortest_interval_ms);

// The first slot after those the automation's last run answered and after `answered`: when the
// scheduler needs to look at it next. None when its trigger has no slot left.
std::optional<std::int64_t> next_slot(const json::Value& automation, std::optional<std::int64_t> answered,
                                      std::int64_t shortest_ms = shortest_interval_ms);

// Whether the automation is switched on and active.
bool is_live(const json::Value& automation);

}  // namespace server_automations
