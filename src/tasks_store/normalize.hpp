#pragma once
// The canonical form of a task: the legacy schedule and priority fields folded
// into `scheduledStart` and `categoryId`, reminders kept in range, and the
// recurrence's date lists cleaned. Idempotent, cannot fail; done in place,
// since a list normalises every task it loads.
#include "records/task.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace tasks_store {

void normalize_task(records::Task& task);

// "H:M" with an hour below 24 and a minute below 60, each side an unsigned
// decimal of at most 255 with an optional leading "+".
bool is_valid_clock_time(std::string_view text);

// The calendar date ("2024-05-01") or minute form ("2024-05-01T09:30") that
// the text starts with, if any.
std::optional<std::string> truncate_to_date_or_minute(std::string_view text);

}  // namespace tasks_store
