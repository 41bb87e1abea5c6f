/*
 * Gives automations and their runs a JSON form that tolerates incomplete records: only id is
 * required, and other keys may be missing. A run points to its automation by automationId alone,
 * and nothing here checks that such an automation exists. Trigger, delivery, context and segments
 * stay raw JSON, so their inner shape must be checked where they are used.
 */
#pragma once
// User automations and the history of their runs.
#include <cstdint>
#include <optional>
#include <string>

#include "json/form.hpp"
#include "json/value.hpp"

namespace records {

struct Automation {
    std::string id{};
    std::string title{};
    std::string instruction{};
    json::Value baseContext{};  // null when absent
    json::Value trigger{};
    json::Value delivery{};
    // A record without the keys enabled and status reads as enabled and "active", so the initial
    // values are part of the format: changing them changes what older, shorter records mean.
    bool enabled = true;
    std::string status = "active";
    std::optional<json::Value> lastRun{};
    std::int64_t runCount = 0;
    std::int64_t createdAt = 0;
    std::int64_t updatedAt = 0;

    // Compares the timestamps and runCount too, so two copies that differ only in updatedAt are
    // unequal.
    bool operator==(const Automation&) const = default;

    // A trigger or delivery of null is written as null, while baseContext lacks null_when_absent
    // and follows the plain optional rule.
    static constexpr auto json_form = json::record<Automation>(
        "Automation", json::required("id", &Automation::id), json::defaulted("title", &Automation::title),
        json::defaulted("instruction", &Automation::instruction),
        json::optional("baseContext", &Automation::baseContext),
        json::optional("trigger", &Automation::trigger).null_when_absent(),
        json::optional("delivery", &Automation::delivery).null_when_absent(),
        json::defaulted("enabled", &Automation::enabled), json::defaulted("status", &Automation::status),
        json::optional("lastRun", &Automation::lastRun), json::defaulted("runCount", &Automation::runCount),
        json::defaulted("createdAt", &Automation::createdAt), json::defaulted("updatedAt", &Automation::updatedAt));
};

struct AutomationRun {
    std::string id{};
    // Defaulted and not required: a run without the key reads with an empty text, which code that
    // groups runs must expect.
    std::string automationId{};
    std::string title{};
    std::string outcome{};
    // Plain text here, unlike the JSON value of the same name in Automation.
    std::string trigger{};
    std::int64_t ranAt = 0;
    std::int64_t durationMs = 0;
    std::string summary{};
    std::optional<std::string> notificationId{};
    json::Value segments{};  // null when absent
    std::int64_t createdAt = 0;
    std::int64_t updatedAt = 0;

    bool operator==(const AutomationRun&) const = default;

    // A zero in ranAt or durationMs may mean a missing key as well as a real zero; the record does
    // not tell which.
    static constexpr auto json_form = json::record<AutomationRun>(
        "AutomationRun", json::required("id", &AutomationRun::id),
        json::defaulted("automationId", &AutomationRun::automationId), json::defaulted("title", &AutomationRun::title),
        json::defaulted("outcome", &AutomationRun::outcome), json::defaulted("trigger", &AutomationRun::trigger),
        json::defaulted("ranAt", &AutomationRun::ranAt), json::defaulted("durationMs", &AutomationRun::durationMs),
        json::defaulted("summary", &AutomationRun::summary),
        json::optional("notificationId", &AutomationRun::notificationId),
        json::optional("segments", &AutomationRun::segments).null_when_absent(),
        json::defaulted("createdAt", &AutomationRun::createdAt),
        json::defaulted("updatedAt", &AutomationRun::updatedAt));
};

}  // namespace records
