/*
 * Prepares records for use elsewhere: some functions reduce lists to small JSON entries or
 * lowercase text, and others bring a record's optional members into a regular form. Arguments are
 * taken by value and results returned, so a caller's own object stays untouched unless it is moved
 * in.
 */
#include "records/conversions.hpp"

#include <algorithm>
#include <functional>

#include "records/text.hpp"

namespace records {
namespace {

constexpr std::int64_t kMinutesPerDay = 1440;

std::int64_t clamp_to_day(std::int64_t minutes) { return std::clamp<std::int64_t>(minutes, 0, kMinutesPerDay); }

void drop_if_blank(std::optional<std::string>& text)
{
    // The presence test comes first because an empty optional must not be dereferenced. Text that
    // is not blank keeps its surrounding spaces.
    if (text && is_blank(*text))
        text.reset();
}

}  // namespace

std::vector<json::Value> collect_note_folder_tool_entries(std::vector<NoteFolder> folders)
{
    std::vector<json::Value> entries;
    entries.reserve(folders.size());
    for (auto& folder : folders) {
        json::Value entry{{"id", std::move(folder.id)}, {"name", std::move(folder.name)}};
        // A folder without a parent gets no parentId key at all, not a null one.
        if (folder.parentId)
            entry["parentId"] = std::move(*folder.parentId);
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::vector<json::Value> collect_category_tool_entries(std::vector<Category> categories)
{
    std::vector<json::Value> entries;
    entries.reserve(categories.size());
    for (auto& category : categories) {
        entries.push_back(json::Value{
            {"id", std::move(category.id)}, {"name", std::move(category.name)}, {"color", std::move(category.color)}});
    }
    return entries;
}

std::vector<std::string> collect_lowercased_entries(std::vector<std::string> entries)
{
    std::vector<std::string> lowered;
    lowered.reserve(entries.size());
    for (const auto& entry : entries) {
        const auto trimmed = trim_white_space(entry);
        // Tested after trimming, so entries of only white space are dropped too. Order and
        // duplicates are kept: " Work ", "" and "work" give "work" twice.
        if (!trimmed.empty())
            lowered.push_back(ascii_lower(trimmed));
    }
    return lowered;
}

TaskReminders normalize_task_reminders(TaskReminders reminders)
{
    if (reminders.leadMinutes) {
        auto& lead = *reminders.leadMinutes;
        // Clamping can create duplicates and unique removes only neighbors, so the order is clamp,
        // sort, unique. For example, 10, 2000, -5, 1440 becomes 10, 1440, 0, 1440, then 1440,
        // 1440, 10, 0, and finally 1440, 10, 0.
        std::ranges::transform(lead, lead.begin(), clamp_to_day);
        std::ranges::sort(lead, std::greater<>{});
        const auto tail = std::ranges::unique(lead);
        lead.erase(tail.begin(), tail.end());
    }
    if (reminders.escalateEveryMinutes)
        reminders.escalateEveryMinutes = clamp_to_day(*reminders.escalateEveryMinutes);
    // An unknown style becomes absent and is not replaced by a default. The match is
    // case-sensitive, so "Alarm" is dropped.
    if (reminders.style && *reminders.style != "nudge" && *reminders.style != "alarm")
        reminders.style.reset();
    return reminders;
}

TaskOverlay normalize_task_overlay(TaskOverlay overlay)
{
    if (overlay.reminders)
        overlay.reminders = normalize_task_reminders(std::move(*overlay.reminders));
    return overlay;
}

Folder normalize_folder(Folder folder)
{
    drop_if_blank(folder.description);
    drop_if_blank(folder.icon);
    drop_if_blank(folder.color);
    return folder;
}

FolderDate normalize_folder_date(FolderDate date)
{
    drop_if_blank(date.end);
    return date;
}

FolderLink normalize_folder_link(FolderLink link)
{
    drop_if_blank(link.title);
    return link;
}

FolderExpense normalize_folder_expense(FolderExpense expense)
{
    drop_if_blank(expense.paidBy);
    drop_if_blank(expense.kind);
    return expense;
}

}  // namespace records
