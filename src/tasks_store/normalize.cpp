/*
 * Brings a task to its current form in place: missing fields are derived from older ones, while
 * reminders and recurrence are tidied. A missing start is sought in the schedule date, then the
 * due date, then the scheduled blocks, and the first source that yields one wins. Dates and times
 * are handled as text throughout, cut to a day or a minute with no time zone conversion.
 */
#include "tasks_store/normalize.hpp"

#include "records/conversions.hpp"
#include "records/list_ops.hpp"
#include "records/text.hpp"

#include <algorithm>
#include <charconv>
#include <vector>

namespace tasks_store {
namespace {

// Accepts one leading plus sign and leading zeros, so "+7" and "07" both give 7; "+" alone, "256"
// and "7a" give nullopt.
std::optional<unsigned> parse_small_unsigned(std::string_view text)
{
    if (text.starts_with('+'))
        text.remove_prefix(1);
    if (text.empty() || !std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    unsigned value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value > 255)
        return std::nullopt;
    return value;
}

// The first five bytes when they are a valid clock time and end a character.
std::optional<std::string_view> clock_prefix(std::string_view text)
{
    // Five bytes are needed, so "09:30:15" yields "09:30", while "9:30" is refused although
    // is_valid_clock_time accepts it.
    if (text.size() < 5)
        return std::nullopt;
    // A byte that continues a UTF-8 sequence right after the prefix means the
    // fifth byte does not end a character.
    if (text.size() > 5 && (static_cast<unsigned char>(text[5]) & 0xC0) == 0x80)
        return std::nullopt;
    auto prefix = text.substr(0, 5);
    if (!is_valid_clock_time(prefix))
        return std::nullopt;
    return prefix;
}

std::string minute_form(std::string_view date, std::string_view clock)
{
    std::string joined(date);
    joined += 'T';
    joined += clock;
    return joined;
}

std::optional<std::string> start_from_due_date(const records::Task& task)
{
    if (!task.dueDate)
        return std::nullopt;
    auto due = truncate_to_date_or_minute(*task.dueDate);
    if (!due)
        return std::nullopt;
    // Only the day is taken from the due date: "2024-05-01T08:00" without a usable due time gives
    // "2024-05-01".
    auto date = due->substr(0, 10);
    if (task.dueTime) {
        if (auto clock = clock_prefix(*task.dueTime))
            return minute_form(date, *clock);
    }
    return date;
}

std::optional<std::string> start_from_blocks(const records::Task& task)
{
    std::vector<std::string> candidates;
    for (const auto& [key, block] : task.scheduledBlocksByDate) {
        std::string_view date;
        // The block's own date goes before the map key; a block with neither in date shape, or
        // without a readable start time, is left out.
        if (block.date && records::has_iso_date_shape(*block.date))
            date = *block.date;
        else if (records::has_iso_date_shape(key))
            date = key;
        else
            continue;
        if (auto clock = clock_prefix(block.startTime))
            candidates.push_back(minute_form(date, *clock));
    }
    if (candidates.empty())
        return std::nullopt;
    // Year, month, day, hour and minute stand in that order, so the smallest text is the earliest
    // start: "2024-05-02T09:00" comes before "2024-05-02T14:30".
    return *std::ranges::min_element(candidates);
}

std::optional<std::string> legacy_scheduled_start(const records::Task& task)
{
    if (task.scheduleDate) {
        // An unreadable schedule date does not end the search; the due date is tried next.
        if (auto start = truncate_to_date_or_minute(*task.scheduleDate))
            return start;
    }
    if (auto start = start_from_due_date(task))
        return start;
    return start_from_blocks(task);
}

std::string category_for_priority(std::string_view priority)
{
    auto trimmed = records::trim_white_space(priority);
    // Stays for any priority not matched below, including "High", since the comparison is
    // case-sensitive.
    std::string_view level = "medium";
    if (trimmed == "low")
        level = "low";
    else if (trimmed == "high")
        level = "high";
    else if (trimmed == "urgent" || trimmed == "critical")
        level = "critical";
    return "cat-seed-" + std::string(level);
}

void normalize_recurrence(records::TaskRecurrence& recurrence)
{
    if (recurrence.until && !records::has_iso_date_shape(*recurrence.until))
        recurrence.until.reset();
    records::retain_iso_dates(recurrence.excludedDates);
    std::ranges::sort(recurrence.excludedDates);
    records::dedup_strings(recurrence.excludedDates);
}

}  // namespace

bool is_valid_clock_time(std::string_view text)
{
    auto colon = text.find(':');
    if (colon == std::string_view::npos)
        return false;
    auto hour = parse_small_unsigned(text.substr(0, colon));
    auto minute = parse_small_unsigned(text.substr(colon + 1));
    return hour && minute && *hour < 24 && *minute < 60;
}

std::optional<std::string> truncate_to_date_or_minute(std::string_view text)
{
    // The length check must come first, as it keeps the index and substr calls below within the
    // text.
    if (text.size() < 10 || !records::has_iso_date_shape(text.substr(0, 10)))
        return std::nullopt;
    auto date = text.substr(0, 10);
    if (text.size() == 10)
        return std::string(text);
    if (text[10] != 'T')
        return std::string(date);
    // After a 'T' a broken time refuses the whole text, whereas any other eleventh byte just cuts
    // it to the day: "2024-05-01 08:00" gives "2024-05-01".
    if (text.size() < 16)
        return std::nullopt;
    auto clock = text.substr(11, 5);
    // The five bytes must end a character and be a clock time.
    if (text.size() > 16 && (static_cast<unsigned char>(text[16]) & 0xC0) == 0x80)
        return std::nullopt;
    if (!is_valid_clock_time(clock))
        return std::nullopt;
    return minute_form(date, clock);
}

void normalize_task(records::Task& task)
{
    // A start already present is kept as it is, even when the older fields disagree with it.
    if (!task.scheduledStart)
        task.scheduledStart = legacy_scheduled_start(task);
    if (!task.categoryId && task.priority)
        task.categoryId = category_for_priority(*task.priority);
    if (task.reminders)
        task.reminders = records::normalize_task_reminders(std::move(*task.reminders));
    if (task.recurrence)
        normalize_recurrence(*task.recurrence);
}

}  // namespace tasks_store
