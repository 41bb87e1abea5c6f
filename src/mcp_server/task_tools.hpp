#pragma once
// What the task tools share about a task as a JSON object (the `Task` record's
// JSON form): writing the create and update arguments into it, the list
// filter, the summary a list shows, and the lookup by id. Pure functions.
#include "mcp_server/arguments.hpp"
#include "mcp_server/record_fields.hpp"
#include "json/value.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mcp_server {

// Applies the field arguments in their fixed order; the first error ends it.
ArgResult apply_task_args(json::Value& task, const json::Value& arguments);

// "YYYY-MM-DD", or "YYYY-MM-DDTHH:MM" from a longer text whose rest is dropped.
Read<std::string> parse_scheduled_start(std::string_view text);

// A trimmed "YYYY-MM-DD", none when absent or null.
Read<std::optional<std::string>> optional_date_arg(const json::Value& arguments, std::string_view key);

struct TaskListFilter {
    std::optional<std::string> query;
    std::optional<std::string> status;
    std::optional<std::string> tag;  // trimmed and lower-cased
    std::optional<std::string> category_id;
    std::optional<std::string> parent_id;
    std::optional<std::string> scheduled_from;
    std::optional<std::string> scheduled_to;
};

Read<TaskListFilter> read_task_list_filter(const json::Value& arguments);
bool task_matches_list_filter(const TaskListFilter& filter, const json::Value& task);

json::Value task_summary(const json::Value& task);

// The first task whose id equals `id` byte for byte.
Read<const json::Value*> find_task_by_id(const std::vector<json::Value>& tasks, std::string_view id);

// A task shared with the user as anything but an editor is not theirs to
// change or delete.
bool task_is_editable(const json::Value& task);

}  // namespace mcp_server
