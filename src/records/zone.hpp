/*
 * Plain data records for a zone and its optional date range, with their JSON descriptions. Dates
 * and times are kept as strings and weekdays as integers, and nothing here checks their format or
 * range, so code that uses them must.
 */
#pragma once
// Scheduling zones: the parts of the day that shape where tasks are placed.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "json/form.hpp"

namespace records {

struct ZoneDateRange {
    std::string start{};
    // Without a value the range has a start but no stated end.
    std::optional<std::string> end{};

    bool operator==(const ZoneDateRange&) const = default;

    static constexpr auto json_form = json::record<ZoneDateRange>(
        "ZoneDateRange", json::required("start", &ZoneDateRange::start), json::optional("end", &ZoneDateRange::end));
};

struct Zone {
    std::string id{};
    std::string label{};
    std::string kind{};
    std::string color{};
    bool blocksAutoPlacement = false;
    bool allDay = false;
    std::string startTime{};
    std::string endTime{};
    std::vector<std::int64_t> daysOfWeek{};
    std::optional<ZoneDateRange> dateRange{};
    std::int64_t createdAt = 0;
    std::int64_t updatedAt = 0;

    bool operator==(const Zone&) const = default;

    // Only id, label and the two timestamps are required. The other keys are defaulted, apart from
    // dateRange, whose absence is kept apart from a range by std::optional.
    static constexpr auto json_form = json::record<Zone>(
        "Zone", json::required("id", &Zone::id), json::required("label", &Zone::label),
        json::defaulted("kind", &Zone::kind), json::defaulted("color", &Zone::color),
        json::defaulted("blocksAutoPlacement", &Zone::blocksAutoPlacement), json::defaulted("allDay", &Zone::allDay),
        json::defaulted("startTime", &Zone::startTime), json::defaulted("endTime", &Zone::endTime),
        json::defaulted("daysOfWeek", &Zone::daysOfWeek), json::optional("dateRange", &Zone::dateRange),
        json::required("createdAt", &Zone::createdAt), json::required("updatedAt", &Zone::updatedAt));
};

}  // namespace records
