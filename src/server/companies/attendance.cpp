/*
 * Judges work shifts by a company's settings and its time zone. Settings come from JSON, merged
 * over a base and checked field by field; Attendance then uses them to turn instants in epoch
 * milliseconds into local days, statuses, worked minutes and date ranges. A status is worked out
 * from the shift and the given present time, so the same open shift can change status as time
 * passes. Days are counted on the local calendar and turned back into instants through the zone,
 * which keeps days of 23 or 25 hours right.
 */
#include "server/companies/attendance.hpp"

#include <date/tz.h>
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <sstream>

namespace server_companies {
namespace {

using std::chrono::milliseconds;
using Millis = date::sys_time<milliseconds>;

constexpr std::int64_t minute_ms = 60'000;
constexpr std::int64_t most_minutes = 240;
constexpr std::array<std::string_view, 3> work_log_policies = {"off", "optional", "required"};
constexpr std::array<std::string_view, 3> pay_periods = {"weekly", "biweekly", "monthly"};

// Gives minutes since midnight: "08:30" becomes 510.
std::optional<std::int64_t> read_time_of_day(std::string_view text)
{
    // "HH:MM", as a time field gives it.
    if (text.size() != 5 || text[2] != ':')
        return std::nullopt;
    int hours = 0;
    int minutes = 0;
    auto [hour_end, hour_error] = std::from_chars(text.data(), text.data() + 2, hours);
    auto [minute_end, minute_error] = std::from_chars(text.data() + 3, text.data() + 5, minutes);
    // from_chars stops at the first character that is no digit without calling it an error, so
    // "8x" is caught by comparing the end. It also takes a minus sign, hence the tests below zero.
    if (hour_error != std::errc() || minute_error != std::errc() || hour_end != text.data() + 2 ||
        minute_end != text.data() + 5 || hours > 23 || minutes > 59 || hours < 0 || minutes < 0)
        return std::nullopt;
    return hours * 60 + minutes;
}

std::expected<std::int64_t, std::string> read_minutes(const json::Value& value, std::string_view key)
{
    // The type is tested first, because reading a number from another type throws. A fraction such
    // as 7.5 is refused, not cut.
    if (!value.is_number_integer() || value.get<std::int64_t>() < 0 || value.get<std::int64_t>() > most_minutes)
        return std::unexpected(std::string(key) + " is a whole number of minutes from 0 to 240.");
    return value.get<std::int64_t>();
}

std::expected<std::string, std::string> read_choice(const json::Value& value, std::string_view key,
                                                    std::span<const std::string_view> choices)
{
    if (value.is_string() && std::find(choices.begin(), choices.end(), value.get<std::string>()) != choices.end())
        return value.get<std::string>();
    // The message names the choices, as in: payPeriod is one of "weekly", "biweekly", "monthly".
    std::string listed;
    for (std::string_view choice : choices)
        listed += (listed.empty() ? "\"" : ", \"") + std::string(choice) + "\"";
    return std::unexpected(std::string(key) + " is one of " + listed + ".");
}

Millis at(std::int64_t instant) { return Millis(milliseconds(instant)); }

}  // namespace

std::expected<Settings, std::string> merge_settings(const Settings& base, const json::Value& change)
{
    // Changes go into a copy, so an error in a later field leaves the base untouched and hands
    // back nothing half merged.
    Settings settings = base;
    if (change.is_null())
        return settings;
    if (!change.is_object())
        return std::unexpected("The settings are an object.");
    // A null field counts as absent: it keeps the base value and does not clear it.
    auto given = [&](const char* key) { return change.contains(key) && !change[key].is_null(); };
    if (given("workdayStart")) {
        auto start = change["workdayStart"].is_string() ? read_time_of_day(change["workdayStart"].get<std::string>())
                                                        : std::nullopt;
        if (!start)
            return std::unexpected("workdayStart is a time of day written HH:MM.");
        settings.workday_start_minutes = *start;
    }
    if (given("lateGraceMinutes")) {
        auto minutes = read_minutes(change["lateGraceMinutes"], "lateGraceMinutes");
        if (!minutes)
            return std::unexpected(minutes.error());
        settings.late_grace_minutes = *minutes;
    }
    if (given("roundingMinutes")) {
        auto minutes = read_minutes(change["roundingMinutes"], "roundingMinutes");
        if (!minutes)
            return std::unexpected(minutes.error());
        settings.rounding_minutes = *minutes;
    }
    if (given("workLogPolicy")) {
        auto policy = read_choice(change["workLogPolicy"], "workLogPolicy", work_log_policies);
        if (!policy)
            return std::unexpected(policy.error());
        settings.work_log_policy = *policy;
    }
    if (given("payPeriod")) {
        auto period = read_choice(change["payPeriod"], "payPeriod", pay_periods);
        if (!period)
            return std::unexpected(period.error());
        settings.pay_period = *period;
    }
    return settings;
}

json::Value settings_json(const Settings& settings)
{
    // The reverse of read_time_of_day: 510 becomes "08:30".
    const std::string start =
        fmt::format("{:02}:{:02}", settings.workday_start_minutes / 60, settings.workday_start_minutes % 60);
    return json::Value{{"workdayStart", start},
                       {"lateGraceMinutes", settings.late_grace_minutes},
                       {"workLogPolicy", settings.work_log_policy},
                       {"roundingMinutes", settings.rounding_minutes},
                       {"payPeriod", settings.pay_period}};
}

std::expected<const date::time_zone*, std::string> find_zone(std::string_view name)
{
    try {
        // Throws for an unknown name, which becomes a message here. The zone belongs to the
        // library's database, so the caller must not free it.
        return date::locate_zone(name);
    } catch (const std::exception&) {
        return std::unexpected("\"" + std::string(name) +
                               "\" is not a time zone this server knows (for example Europe/Rome).");
    }
}

std::string_view status_name(Status status)
{
    switch (status) {
    case Status::on_site:
        return "on_site";
    case Status::late:
        return "late";
    case Status::checked_out:
        return "checked_out";
    case Status::missing_checkout:
        return "missing_checkout";
    }
    return "checked_out";
}

std::optional<Status> read_status(std::string_view name)
{
    // Compares with status_name, so the names are written once; a new status must be added to this
    // list too.
    for (Status status : {Status::on_site, Status::late, Status::checked_out, Status::missing_checkout})
        if (status_name(status) == name)
            return status;
    return std::nullopt;
}

std::int64_t Attendance::local_midnight(std::int64_t local_days_since_epoch) const
{
    const date::local_days day{date::days(local_days_since_epoch)};
    // A midnight that a clock change skips starts the day at the first instant that exists.
    return date::floor<milliseconds>(zone_.to_sys(day, date::choose::earliest)).time_since_epoch().count();
}

std::int64_t Attendance::day_start(std::int64_t instant) const
{
    // The day is the zone's, not UTC's: 23:30 UTC on 1 June is 01:30 on 2 June in Rome, so the day
    // starts at 22:00 UTC on 1 June.
    const auto local = zone_.to_local(at(instant));
    return local_midnight(date::floor<date::days>(local).time_since_epoch().count());
}

bool Attendance::arrived_late(std::int64_t check_in_at) const
{
    const auto local = zone_.to_local(at(check_in_at));
    // A difference of clock readings, not of elapsed time, so a clock change during the night does
    // not move the limit.
    const auto into_day = local - date::floor<date::days>(local);
    const auto limit = std::chrono::minutes(settings_.workday_start_minutes + settings_.late_grace_minutes);
    // The whole last minute of grace is still in time: with a start of 09:00 and 10 minutes of
    // grace, 09:10:59 is not late and 09:11:00 is.
    return into_day >= limit + std::chrono::minutes(1);
}

Status Attendance::status(const Shift& shift, std::int64_t now) const
{
    // The order matters: a check-out settles the status however late the arrival, and a forgotten
    // one outranks lateness.
    if (shift.check_out_at)
        return Status::checked_out;
    // An open shift turns missing at the first local midnight after its check-in, however short it
    // has been.
    if (day_start(shift.check_in_at) < day_start(now))
        return Status::missing_checkout;
    return arrived_late(shift.check_in_at) ? Status::late : Status::on_site;
}

std::int64_t Attendance::worked_minutes(const Shift& shift, std::int64_t now) const
{
    // A running shift counts its minutes so far, unrounded; once the check-out is missing it
    // counts zero, as its end is unknown.
    if (!shift.check_out_at)
        return status(shift, now) == Status::missing_checkout
                   ? 0
                   : std::max<std::int64_t>(0, now - shift.check_in_at) / minute_ms;
    // Started minutes are dropped, and a check-out before the check-in gives zero.
    const std::int64_t minutes = std::max<std::int64_t>(0, *shift.check_out_at - shift.check_in_at) / minute_ms;
    const std::int64_t step = settings_.rounding_minutes;
    // Zero and one mean no rounding, which also keeps zero out of the division below.
    if (step <= 1)
        return minutes;
    // To the nearest step, halves up. With a step of 15, 67 minutes give 74 / 15 = 4 steps, or 60,
    // and 68 give 75 / 15 = 5 steps, or 75.
    return (minutes + step / 2) / step * step;
}

std::optional<Window> Attendance::range(std::string_view name, std::int64_t now) const
{
    const auto today = date::floor<date::days>(zone_.to_local(at(now))).time_since_epoch().count();
    // Each end is found as a local midnight of its own, since adding 24 hours would miss it on a
    // day the clocks change.
    if (name == "today")
        return Window{local_midnight(today), local_midnight(today + 1)};
    // Today and the six days before it, not a calendar week.
    if (name == "week")
        return Window{local_midnight(today - 6), local_midnight(today + 1)};
    if (name == "month") {
        const date::year_month_day day{date::local_days{date::days(today)}};
        const date::year_month month{day.year(), day.month()};
        const auto first = date::local_days{month / 1}.time_since_epoch().count();
        // Adding a month to a year_month carries into the year, so December is followed by January
        // of the next.
        const auto next = date::local_days{(month + date::months(1)) / 1}.time_since_epoch().count();
        return Window{local_midnight(first), local_midnight(next)};
    }
    return std::nullopt;
}

std::string Attendance::local_text(std::int64_t instant) const
{
    // Cut to whole seconds, so that no fraction is printed: 2024-06-02T01:30:00+02:00.
    const date::zoned_time<std::chrono::seconds> zoned(&zone_, date::floor<std::chrono::seconds>(at(instant)));
    std::string text = date::format("%FT%T%Ez", zoned);
    return text;
}

std::optional<std::int64_t> read_instant(std::string_view text)
{
    // Turns away overlong text before it is copied into a stream.
    if (text.size() > 40)
        return std::nullopt;
    std::istringstream in{std::string(text)};
    Millis parsed;
    if (text.ends_with('Z') || text.ends_with('z')) {
        in >> date::parse("%FT%TZ", parsed);
    } else {
        // The parser takes the offset off the time itself: 01:30+02:00 on 2 June comes out as
        // 23:30 UTC on 1 June.
        std::chrono::minutes offset{};
        in >> date::parse("%FT%T%Ez", parsed, offset);
    }
    // Text left over after a good instant makes the whole input invalid.
    if (in.fail() || in.peek() != std::char_traits<char>::eof())
        return std::nullopt;
    return parsed.time_since_epoch().count();
}

}  // namespace server_companies
