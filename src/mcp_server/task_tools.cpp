/*
 * Translates between tool arguments and tasks held as JSON objects. For writes, apply_task_args
 * checks the arguments and puts them into a task; for lists, read_task_list_filter turns them into
 * a filter once, task_matches_list_filter tests tasks against it, and task_summary cuts a task
 * down to its short form. Bad input comes back as an error text meant for the tool's caller,
 * passed up through TRY. The filter tests rely on the reader having normalised tags and dates.
 */
#include "mcp_server/task_tools.hpp"

#include "mcp_server/text_match.hpp"
#include "result/try.hpp"
#include "json/format.hpp"

#include <fmt/format.h>

namespace mcp_server {
namespace {

// Three cases: Clear removes the member, Set stores the new text, and anything else means the
// argument was not given, so the member stays as it is.
void apply_clearable(json::Value& object, std::string_view key, const FieldUpdate<std::string>& update)
{
    if (std::holds_alternative<Clear>(update))
        object.erase(std::string(key));
    else if (auto* set = std::get_if<Set<std::string>>(&update))
        object[std::string(key)] = set->value;
}

// Writes the text as a JSON string literal, so quotes and control characters in rejected input
// appear escaped in the error message.
std::string quoted(std::string_view text)
{
    std::string out;
    json::append_string(out, text);
    return out;
}

std::unexpected<std::string> scheduled_start_error(std::string_view text)
{
    return std::unexpected(
        fmt::format("`scheduledStart` must be \"YYYY-MM-DD\" or \"YYYY-MM-DDTHH:MM\" in the user's local time, got {}",
                    quoted(text)));
}

// No wanted value accepts every task; with one, a task that lacks the member is rejected.
bool member_equals(const json::Value& task, std::string_view key, const std::optional<std::string>& wanted)
{
    if (!wanted)
        return true;
    auto value = text_member(task, key);
    return value && *value == *wanted;
}

bool task_scheduled_within(const json::Value& task, const std::optional<std::string>& from,
                           const std::optional<std::string>& to)
{
    if (!from && !to)
        return true;
    auto start = text_member(task, "scheduledStart");
    // As soon as either bound is given, a task without a usable start is left out.
    if (!start || start->size() < 10)
        return false;
    // Dates in this form sort as plain text, and both bounds are inclusive. "2026-08-06T09:30" is
    // cut to "2026-08-06" and so passes an upper bound of "2026-08-06"; uncut, the longer text
    // would compare as greater and fail.
    auto date = start->substr(0, 10);
    return (!from || date >= *from) && (!to || date <= *to);
}

}  // namespace

// Changes the task in place, argument by argument, and does not undo anything on an error: a valid
// title followed by a bad status leaves the new title in the object. The caller must discard the
// task when this fails.
ArgResult apply_task_args(json::Value& task, const json::Value& arguments)
{
    if (auto title = TRY(optional_string_arg(arguments, "title"))) {
        auto text = trimmed(*title);
        if (text.empty())
            return std::unexpected(std::string("`title` must not be empty"));
        task["title"] = std::move(text);
    }
    if (auto description = TRY(optional_string_arg(arguments, "description")))
        task["description"] = std::move(*description);
    if (auto status = TRY(one_of_arg(arguments, "status", {"todo", "in_progress", "done"})))
        task["status"] = std::move(*status);
    if (auto energy = TRY(one_of_arg(arguments, "energyLevel", {"high", "medium", "low"})))
        task["energyLevel"] = std::move(*energy);
    if (auto tags = TRY(tags_arg(arguments)))
        task["tags"] = std::move(*tags);
    apply_clearable(task, "categoryId", TRY(clearable_string_arg(arguments, "categoryId")));
    apply_clearable(task, "parentId", TRY(clearable_string_arg(arguments, "parentId")));
    auto minutes = TRY(optional_integer_arg(arguments, "estimatedMinutes"));
    if (std::holds_alternative<Clear>(minutes)) {
        task.erase("estimatedMinutes");
    } else if (auto* set = std::get_if<Set<std::int64_t>>(&minutes)) {
        // Zero and negative values are refused; an estimate is removed through Clear, handled
        // above.
        if (set->value < 1)
            return std::unexpected(std::string("`estimatedMinutes` must be a positive number of minutes"));
        task["estimatedMinutes"] = set->value;
    }
    auto start = TRY(clearable_string_arg(arguments, "scheduledStart"));
    if (std::holds_alternative<Clear>(start))
        task.erase("scheduledStart");
    else if (auto* set = std::get_if<Set<std::string>>(&start))
        task["scheduledStart"] = TRY(parse_scheduled_start(set->value));
    // one_of_arg has no outcome for clearing, so an explicit null is recognised here before it is
    // called.
    if (const json::Value* flexibility = find_argument(arguments, "scheduleFlexibility")) {
        if (flexibility->is_null())
            task.erase("scheduleFlexibility");
        else if (auto value = TRY(one_of_arg(arguments, "scheduleFlexibility", {"fixed", "flexible"})))
            task["scheduleFlexibility"] = std::move(*value);
    }
    // Done last, because the parent may come from these arguments or from the task as it was. A
    // task that has no id yet passes.
    auto id = text_member(task, "id");
    auto parent = text_member(task, "parentId");
    if (id && parent && *id == *parent)
        return std::unexpected(std::string("a task cannot be its own parent"));
    return {};
}

// Accepts a bare date or a date with hours and minutes, and returns just those parts:
// "2026-08-06T09:30:15" becomes "2026-08-06T09:30".
Read<std::string> parse_scheduled_start(std::string_view text)
{
    if (text.size() < 10)
        return scheduled_start_error(text);
    auto date = text.substr(0, 10);
    if (!is_calendar_date(date))
        return scheduled_start_error(text);
    if (text.size() == 10)
        return std::string(text);
    // The length test keeps a cut-off time such as "2026-08-06T09" from reaching the time check as
    // a short piece.
    if (text[10] != 'T' || text.size() < 16)
        return scheduled_start_error(text);
    auto time = text.substr(11, 5);
    if (!is_time_of_day(time))
        return scheduled_start_error(text);
    return fmt::format("{}T{}", date, time);
}

Read<std::optional<std::string>> optional_date_arg(const json::Value& arguments, std::string_view key)
{
    auto text = TRY(optional_string_arg(arguments, key));
    if (!text)
        return std::optional<std::string>();
    auto date = trimmed(*text);
    // A blank text is an error here, not a missing bound; only an absent argument gives none.
    if (!is_calendar_date(date))
        return std::unexpected(fmt::format("`{}` must be a date like \"2026-08-06\"", key));
    return std::optional<std::string>(std::move(date));
}

Read<TaskListFilter> read_task_list_filter(const json::Value& arguments)
{
    TaskListFilter filter;
    filter.query = TRY(optional_string_arg(arguments, "query"));
    filter.status = TRY(one_of_arg(arguments, "status", {"todo", "in_progress", "done"}));
    if (auto tag = TRY(optional_string_arg(arguments, "tag")))
        filter.tag = unicode_lower(trimmed(*tag));
    filter.category_id = TRY(optional_string_arg(arguments, "categoryId"));
    filter.parent_id = TRY(optional_string_arg(arguments, "parentId"));
    filter.scheduled_from = TRY(optional_date_arg(arguments, "scheduledFrom"));
    filter.scheduled_to = TRY(optional_date_arg(arguments, "scheduledTo"));
    return filter;
}

// A task must pass every test, and a criterion left unset passes by itself, so an empty filter
// accepts all tasks.
bool task_matches_list_filter(const TaskListFilter& filter, const json::Value& task)
{
    return matches_query(task, filter.query, "description") && member_equals(task, "status", filter.status) &&
           member_equals(task, "categoryId", filter.category_id) && member_equals(task, "parentId", filter.parent_id) &&
           has_tag(task, filter.tag) && task_scheduled_within(task, filter.scheduled_from, filter.scheduled_to);
}

json::Value task_summary(const json::Value& task)
{
    json::Value summary = json::Value::object();
    for (std::string_view key : {"id", "title", "status"}) {
        auto found = task.find(key);
        // These three members are always in the summary, null when the task lacks them; the ones
        // below appear only when present.
        summary[std::string(key)] = found == task.end() ? json::Value(nullptr) : *found;
    }
    for (std::string_view key :
         {"categoryId", "parentId", "scheduledStart", "estimatedMinutes", "energyLevel", "updatedAt"})
        if (auto found = task.find(key); found != task.end())
            summary[std::string(key)] = *found;
    if (auto tags = task.find("tags"); tags != task.end() && tags->is_array() && !tags->empty())
        summary["tags"] = *tags;
    // Only the presence of the member counts, and its content is not copied, so a reader who needs
    // the rule itself has to fetch the full task.
    if (task.contains("recurrence"))
        summary["recurring"] = true;
    return summary;
}

// The pointer refers to an element of the caller's vector and is valid only while that vector is
// neither changed nor destroyed. If an id occurs twice, the first task wins.
Read<const json::Value*> find_task_by_id(const std::vector<json::Value>& tasks, std::string_view id)
{
    for (const auto& task : tasks)
        if (text_member(task, "id") == std::optional<std::string_view>(id))
            return &task;
    return std::unexpected(fmt::format("no task with id {}. Use tasks_list to find the right id.", id));
}

bool task_is_editable(const json::Value& task) { return share_allows_editing(task); }

}  // namespace mcp_server
