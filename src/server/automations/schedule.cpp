#include "server/automations/schedule.hpp"

#include <algorithm>

namespace server_automations {
namespace {

std::optional<std::int64_t> instant(const json::Value& object, const char* key)
{
    if (!object.contains(key) || !object[key].is_number())
        return std::nullopt;
    return static_cast<std::int64_t>(object[key].get<double>());
}

}  // namespace

std::optional<Due> due_slot(const json::Value& automation, std::int64_t now)
{
    if (!automation.is_object() || automation.value("enabled", json::Value(true)) == json::Value(false))
        return std::nullopt;
    if (automation.value("status", json::Value("active")) != json::Value("active"))
        return std::nullopt;
    const json::Value trigger = automation.value("trigger", json::Value());
    if (!trigger.is_object() || !trigger.contains("kind"))
        return std::nullopt;
    std::optional<Due> due;
    if (trigger["kind"] == "once") {
        auto run_at = instant(trigger, "runAt");
        if (run_at && *run_at <= now)
            due = Due{*run_at, true};
    } else if (trigger["kind"] == "recurring") {
        auto anchor = instant(trigger, "anchorAt");
        auto seconds = instant(trigger, "intervalSeconds");
        if (anchor && seconds && *anchor <= now) {
            const std::int64_t interval = std::max(shortest_interval_ms, *seconds * 1000);
            due = Due{*anchor + (now - *anchor) / interval * interval, false};
        }
    }
    if (!due)
        return std::nullopt;
    // A slot the automation's last run already answered stays done.
    const json::Value last_run = automation.value("lastRun", json::Value());
    if (last_run.is_object()) {
        auto at = instant(last_run, "slot");
        if (at && *at >= due->slot)
            return std::nullopt;
    }
    return due;
}

}  // namespace server_automations
