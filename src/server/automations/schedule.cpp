/*
 * Works out from an automation's JSON which time slot is due and which comes next. Both questions
 * go through `slots_of`, which turns the trigger into a first slot and an optional period, and
 * both consult the slot recorded in `lastRun`. Nothing is stored here and no clock is read: the
 * caller passes in the time and the shortest period allowed.
 */
#include "server/automations/schedule.hpp"

#include <algorithm>

namespace server_automations {
namespace {

// A missing or non-numeric value gives nothing; a fraction is cut off.
std::optional<std::int64_t> instant(const json::Value& object, const char* key)
{
    if (!object.contains(key) || !object[key].is_number())
        return std::nullopt;
    return static_cast<std::int64_t>(object[key].get<double>());
}

// The trigger's slots: the first, and the period between slots (none for a single slot).
struct Slots {
    std::int64_t first = 0;
    std::optional<std::int64_t> period;
    bool mail = false;
};

std::optional<Slots> slots_of(const json::Value& automation, std::int64_t shortest_ms)
{
    if (!is_live(automation))
        return std::nullopt;
    const json::Value trigger = automation.value("trigger", json::Value());
    if (!trigger.is_object() || !trigger.contains("kind"))
        return std::nullopt;
    if (trigger["kind"] == "once") {
        auto run_at = instant(trigger, "runAt");
        return run_at ? std::optional(Slots{*run_at, std::nullopt, false}) : std::nullopt;
    }
    if (trigger["kind"] != "recurring" && trigger["kind"] != "email")
        return std::nullopt;
    auto anchor = instant(trigger, "anchorAt");
    auto seconds = instant(trigger, "intervalSeconds");
    if (!anchor || !seconds)
        return std::nullopt;
    // The floor also catches zero and negative intervals, so with a positive `shortest_ms` the
    // divisions below never divide by zero. With a floor of 60,000, an interval of 30 seconds
    // becomes 60,000 ms.
    return Slots{*anchor, std::max(shortest_ms, *seconds * 1000), trigger["kind"] == "email"};
}

// The slot the automation's last run answered.
std::optional<std::int64_t> last_slot(const json::Value& automation)
{
    const json::Value last_run = automation.value("lastRun", json::Value());
    return last_run.is_object() ? instant(last_run, "slot") : std::nullopt;
}

}  // namespace

// A missing `enabled` or `status` counts as live.
bool is_live(const json::Value& automation)
{
    return automation.is_object() && automation.value("enabled", json::Value(true)) != json::Value(false) &&
           automation.value("status", json::Value("active")) == json::Value("active");
}

std::optional<Due> due_slot(const json::Value& automation, std::int64_t now, std::int64_t shortest_ms)
{
    auto slots = slots_of(automation, shortest_ms);
    if (!slots || slots->first > now)
        return std::nullopt;
    // Rounds down to the latest slot not after `now`, so missed slots collapse into one: first
    // 1,000, period 300 and now 2,000 give 1,900, and 1,300 and 1,600 are passed over.
    const std::int64_t slot =
        slots->period ? slots->first + (now - slots->first) / *slots->period * *slots->period : slots->first;
    // A slot the automation's last run already answered stays done.
    if (auto answered = last_slot(automation); answered && *answered >= slot)
        return std::nullopt;
    return Due{slot, !slots->period, slots->mail};
}

std::optional<std::int64_t> next_slot(const json::Value& automation, std::optional<std::int64_t> answered,
                                      std::int64_t shortest_ms)
{
    auto slots = slots_of(automation, shortest_ms);
    if (!slots)
        return std::nullopt;
    // The later of the caller's slot and the recorded one counts.
    if (auto last = last_slot(automation); last && (!answered || *last > *answered))
        answered = last;
    if (!answered || *answered < slots->first)
        return slots->first;
    if (!slots->period)
        return std::nullopt;
    // Strictly after the answered slot: first 1,000, period 300 and answered 1,900 give 2,200. The
    // result may already lie in the past.
    return slots->first + ((*answered - slots->first) / *slots->period + 1) * *slots->period;
}

}  // namespace server_automations
