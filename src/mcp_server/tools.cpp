/*
 * Runs one tool call from its name to its JSON reply. call_tool finds the name in a table, opens
 * one run and hands it to the tool, which loads the records, works on a copy and saves or deletes
 * through the workspace functions. TRY leaves a function with the first error as the tool's
 * failure text, so the order of the steps decides which error the caller sees and whether anything
 * was written by then. Listing is shared between tasks and notes through the two traits structs,
 * while tasks have an update of their own that works on the stored row.
 */
#include "mcp_server/tools.hpp"

#include "local_store/random.hpp"
#include "mcp_server/arguments.hpp"
#include "mcp_server/note_tools.hpp"
#include "mcp_server/task_tools.hpp"
#include "mcp_server/workspace.hpp"
#include "result/try.hpp"

#include <algorithm>
#include <functional>
#include <utility>

#include <fmt/format.h>

namespace mcp_server {
namespace {

using Result = std::expected<json::Value, std::string>;
// Each tool call runs under one store and session (see workspace.hpp).
using App = ToolRun&;
using Args = const json::Value&;

std::string view_only_error(std::string_view kind, std::string_view id)
{
    return fmt::format("{} {} was shared with you as view-only; ask the owner for edit access", kind, id);
}

// The page of a list tool: filtered, newest `updatedAt` first (ties keep the
// loaded order), at most `limit` summaries.
template <class Matches, class Summary>
json::Value list_page(const std::vector<json::Value>& records, std::size_t limit, std::string_view member,
                      Matches matches, Summary summary)
{
    // Pointers into `records`, so that sorting moves no JSON; `records` must stay unchanged until
    // the page is built.
    std::vector<const json::Value*> kept;
    for (const auto& record : records)
        if (matches(record))
            kept.push_back(&record);
    std::ranges::stable_sort(kept, std::greater<>{}, [](const json::Value* record) { return updated_at_key(*record); });
    const std::size_t returned = std::min(limit, kept.size());
    json::Value page = json::Value::array();
    for (std::size_t i = 0; i < returned; ++i)
        page.push_back(summary(*kept[i]));
    // `total` counts the matches before the cut: 30 matches with a limit of 20 give returned 20,
    // total 30 and truncated true.
    return json::Value{{std::string(member), std::move(page)},
                       {"returned", returned},
                       {"total", kept.size()},
                       {"truncated", kept.size() > limit}};
}

// What the tools that list or change records need to know of their collection.
struct TaskRecords {
    // There is no `apply_args` or `save` here, so update_record cannot be instantiated for tasks;
    // they are changed through task_update.
    static constexpr std::string_view noun = "task";
    static constexpr std::string_view plural = "tasks";
    static constexpr auto read_filter = read_task_list_filter;
    static constexpr auto matches = task_matches_list_filter;
    static constexpr auto load = load_tasks;
    static constexpr auto find = find_task_by_id;
    static constexpr auto editable = task_is_editable;
    static constexpr auto summary = task_summary;
};

// Holds the same members as TaskRecords, plus the `apply_args` and `save` that update_record
// calls.
struct NoteRecords {
    static constexpr std::string_view noun = "note";
    static constexpr std::string_view plural = "notes";
    static constexpr auto read_filter = read_note_list_filter;
    static constexpr auto matches = note_matches_list_filter;
    static constexpr auto load = load_notes;
    static constexpr auto find = find_note_by_id;
    static constexpr auto editable = note_is_editable;
    static constexpr auto apply_args = apply_note_args;
    static constexpr auto save = save_note;
    static constexpr auto summary = note_summary;
};

// A copy of the record `id` names among `records`, unless it is missing or
// shared with the caller as view-only.
template <class Records>
Result editable_record(const std::vector<json::Value>& records, std::string_view id)
{
    // A missing id ends here with the finder's error, ahead of the view-only check. The reference
    // points into `records`; the return makes the copy, so callers can edit it without touching
    // the loaded list.
    const json::Value& record = *TRY(Records::find(records, id));
    if (!Records::editable(record))
        return std::unexpected(view_only_error(Records::noun, id));
    return record;
}

// The records are loaded before the filter and limit are read, so a failed load is reported ahead
// of a bad argument.
template <class Records>
Result list_records(App app, Args args)
{
    auto records = TRY(Records::load(app));
    auto filter = TRY(Records::read_filter(args));
    auto limit = TRY(limit_arg(args));
    return list_page(
        records, limit, Records::plural, [&](const json::Value& record) { return Records::matches(filter, record); },
        Records::summary);
}

// Edits a copy taken from the loaded list and saves the record whole. A bad argument returns
// before the save, so no half-applied update is stored.
template <class Records>
Result update_record(App app, Args args)
{
    auto id = TRY(required_string_arg(args, "id"));
    auto records = TRY(Records::load(app));
    json::Value record = TRY(editable_record<Records>(records, id));
    TRY(Records::apply_args(record, args));
    record["updatedAt"] = local_store::now_epoch_ms();
    auto sync = TRY(Records::save(app, record));
    return json::Value{{"sync", std::move(sync)}, {"updated", Records::summary(record)}};
}

// The sent members only, written onto the task as stored when the update
// runs, so that two clients updating one task at once each keep theirs.
Result task_update(App app, Args args)
{
    auto id = TRY(required_string_arg(args, "id"));
    // The returned copy is dropped on purpose: this call loads the tasks and refuses a missing or
    // view-only one early. What gets written starts from the stored row that update_task hands to
    // the callback.
    TRY(editable_record<TaskRecords>(TRY(load_tasks(app)), id));  // brought up to date with the server first
    json::Value updated;
    // The callback can run several times when other saves get in between. Each run is given a
    // freshly read task and overwrites `updated`, so the reply shows the attempt that was saved.
    auto sync = TRY(update_task(app, id, [&](json::Value& task) -> Outcome<void> {
        // Checked again because the stored task may differ from the one loaded above, for example
        // when the sharing changed meanwhile.
        if (!task_is_editable(task))
            return std::unexpected(view_only_error(TaskRecords::noun, id));
        TRY(apply_task_args(task, args));
        task["updatedAt"] = local_store::now_epoch_ms();
        updated = task_summary(task);
        return {};
    }));
    return json::Value{{"sync", std::move(sync)}, {"updated", std::move(updated)}};
}

Result task_get(App app, Args args)
{
    auto id = TRY(required_string_arg(args, "id"));
    auto tasks = TRY(load_tasks(app));
    // Copied out of the list, since `subtasks` is added to the reply and must not end up in a
    // loaded record.
    json::Value found = *TRY(find_task_by_id(tasks, id));
    json::Value subtasks = json::Value::array();
    // Direct children only. A task without a `parentId` yields an empty optional, which never
    // equals the id.
    for (const auto& task : tasks)
        if (text_member(task, "parentId") == std::optional<std::string_view>(id))
            subtasks.push_back(task_summary(task));
    found["subtasks"] = std::move(subtasks);
    return found;
}

Result task_create(App app, Args args)
{
    auto title = TRY(required_string_arg(args, "title"));
    const auto now = local_store::now_epoch_ms();
    // The defaults go in first so that the arguments can write over them; a field that was not
    // sent keeps its default. The title is read beforehand, so a call without one fails before an
    // id is made.
    json::Value task = {{"id", local_store::new_operation_id()},
                        {"title", std::move(title)},
                        {"description", ""},
                        {"status", "todo"},
                        {"energyLevel", "medium"},
                        {"tags", json::Value::array()},
                        {"createdAt", now},
                        {"updatedAt", now}};
    // Must come before the save: an invalid argument then leaves no task behind.
    TRY(apply_task_args(task, args));
    auto sync = TRY(save_task(app, task));
    return json::Value{{"created", task_summary(task)}, {"sync", std::move(sync)}};
}

Result task_delete(App app, Args args)
{
    auto id = TRY(required_string_arg(args, "id"));
    auto tasks = TRY(load_tasks(app));
    const json::Value task = TRY(editable_record<TaskRecords>(tasks, id));
    std::string title(text_member(task, "title").value_or(""));
    // Counted from the list loaded before the delete, and for the reply only: this function
    // neither deletes the children nor clears their `parentId`.
    auto orphaned = std::ranges::count_if(tasks, [&](const json::Value& other) {
        return text_member(other, "parentId") == std::optional<std::string_view>(id);
    });
    auto sync = TRY(delete_task(app, id));
    return json::Value{{"deleted", {{"id", id}, {"title", std::move(title)}}},
                       {"orphanedSubtasks", orphaned},
                       {"sync", std::move(sync)}};
}

Result note_get(App app, Args args)
{
    auto id = TRY(required_string_arg(args, "id"));
    auto notes = TRY(load_notes(app));
    const json::Value& note = *TRY(find_note_by_id(notes, id));
    json::Value result = note_summary(note);
    // The summary's preview gives way to the full body, an empty string when the note has no body
    // text.
    result["body"] = std::string(text_member(note, "body").value_or(""));
    result.erase("preview");
    // Present only for a note the caller cannot change; an editable one has no `readOnly` member
    // rather than a false one.
    if (!note_is_editable(note))
        result["readOnly"] = true;
    return result;
}

Result note_create(App app, Args args)
{
    auto title = TRY(required_string_arg(args, "title"));
    const auto now = local_store::now_epoch_ms();
    json::Value note = {{"id", local_store::new_operation_id()}, {"title", std::move(title)}, {"body", ""},
                        {"tags", json::Value::array()},          {"createdAt", now},          {"updatedAt", now}};
    TRY(apply_note_args(note, args));
    // When the arguments left no `blocks`, set_markdown_body is run on whatever body the note has
    // by now, which is the empty default if nothing replaced it.
    if (!note.contains("blocks"))
        set_markdown_body(note, std::string(text_member(note, "body").value_or("")));
    auto sync = TRY(save_note(app, note));
    return json::Value{{"created", note_summary(note)}, {"sync", std::move(sync)}};
}

// Two ways out after the same checks: `permanent` erases the note through delete_note, while the
// default saves it again with `deletedAt` set, so the record stays and can be restored. A
// view-only note is refused in both cases.
Result note_delete(App app, Args args)
{
    auto id = TRY(required_string_arg(args, "id"));
    bool permanent = TRY(optional_bool_arg(args, "permanent")).value_or(false);
    auto notes = TRY(load_notes(app));
    json::Value note = TRY(editable_record<NoteRecords>(notes, id));
    // Built before the branch because both replies use it, under "deleted" or "trashed".
    json::Value summary = {{"id", id}, {"title", std::string(text_member(note, "title").value_or(""))}};
    if (permanent) {
        auto sync = TRY(delete_note(app, id));
        return json::Value{{"deleted", std::move(summary)}, {"permanent", true}, {"sync", std::move(sync)}};
    }
    // One reading of the clock, so that both stamps are equal.
    const auto now = local_store::now_epoch_ms();
    note["deletedAt"] = now;
    note["updatedAt"] = now;
    // The sync status is dropped, as the trash reply has no `sync` member; a failed save still
    // ends the call with its error.
    TRY(save_note(app, note));
    return json::Value{{"note", "Moved to Trash. The user can restore it in the app, or call note_delete again with "
                                "permanent: true to erase it."},
                       {"permanent", false},
                       {"trashed", std::move(summary)}};
}

// Takes the arguments without reading them, to fit the signature the table asks for.
Result task_categories_list(App app, Args) { return list_categories(app); }
Result note_folders_list(App app, Args) { return list_note_folders(app); }

struct Tool {
    std::string_view name;
    // A plain function pointer lets ordinary functions and template instances share one constexpr
    // table.
    Result (*run)(App, Args);
};

constexpr Tool tool_table[] = {
    {"tasks_list", list_records<TaskRecords>},
    {"task_get", task_get},
    {"task_create", task_create},
    {"task_update", task_update},
    {"task_delete", task_delete},
    {"task_categories_list", task_categories_list},
    {"notes_list", list_records<NoteRecords>},
    {"note_get", note_get},
    {"note_create", note_create},
    {"note_update", update_record<NoteRecords>},
    {"note_delete", note_delete},
    {"note_folders_list", note_folders_list},
};

}  // namespace

std::expected<json::Value, std::string> call_tool(const command::AppHandle& app, std::string_view name,
                                                  const json::Value& arguments)
{
    for (const auto& tool : tool_table)
        if (tool.name == name) {
            // Opened only once the name has matched, so an unknown tool fails without touching the
            // store. The run lives in this frame because the tools take it by reference.
            auto run = TRY(open_tool_run(app));
            return tool.run(run, arguments);
        }
    return std::unexpected(fmt::format("unknown tool: {}", name));
}

}  // namespace mcp_server
