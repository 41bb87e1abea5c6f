#pragma once
// Attendance as a company counts it, in the company's own time zone: a day
// starts at local midnight, an arrival is late after the workday's start plus
// the grace minutes, an entry still open from an earlier day misses its
// check-out, and worked minutes are snapped to the company's rounding.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "json/value.hpp"

namespace date {
class time_zone;
}

namespace server_companies {

struct Settings {
    std::int64_t workday_start_minutes = 9 * 60;  // after local midnight
    std::int64_t late_grace_minutes = 0;
    std::string work_log_policy = "optional";
    std::int64_t rounding_minutes = 0;
    std::string pay_period = "weekly";
};

// `base` with each key `change` holds replaced (null or absent keys keep their
// value); a sentence for a person when a value is not one the settings take.
std::expected<Settings, std::string> merge_settings(const Settings& base, const json::Value& change);
json::Value settings_json(const Settings& settings);

// The IANA zone of that name, or a sentence saying it is not known.
std::expected<const date::time_zone*, std::string> find_zone(std::string_view name);

enum class Status { on_site, late, checked_out, missing_checkout };
std::string_view status_name(Status status);
std::optional<Status> read_status(std::string_view name);

struct Shift {
    std::int64_t check_in_at = 0;  // epoch ms
    std::optional<std::int64_t> check_out_at;
};

// A half-open span of epoch ms.
struct Window {
    std::int64_t from = 0;
    std::int64_t to = 0;
    bool holds(std::int64_t instant) const { return instant >= from && instant < to; }
};

class Attendance {
public:
    Attendance(const date::time_zone& zone, Settings settings)
        : zone_(zone)
        , settings_(std::move(settings))
    {
    }

    // Local midnight of the day that holds `instant`.
    std::int64_t day_start(std::int64_t instant) const;
    bool arrived_late(std::int64_t check_in_at) const;
    Status status(const Shift& shift, std::int64_t now) const;
    // A closed shift's length snapped to the rounding; an open shift of today so far; 0 for
    // a shift whose check-out is missing, as its length is not known.
    std::int64_t worked_minutes(const Shift& shift, std::int64_t now) const;
    // "today", "week" (today and the six days before) or "month" (the calendar month), as
    // of `now`; none for another name.
    std::optional<Window> range(std::string_view name, std::int64_t now) const;
    // An ISO 8601 date-time with its offset, as the company's clocks show it.
    std::string local_text(std::int64_t instant) const;

private:
    std::int64_t local_midnight(std::int64_t local_days_since_epoch) const;

    const date::time_zone& zone_;
    Settings settings_;
};

// An ISO 8601 date-time with "Z" or an offset (fractions of seconds allowed) as epoch ms.
std::optional<std::int64_t> read_instant(std::string_view text);

}  // namespace server_companies
