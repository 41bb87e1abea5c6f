/*
 * Carries the tools' loads, saves and deletes to the collection stores and turns the outcomes into
 * JSON replies. Each function works through the ToolRun opened at the start of the call, so they
 * share one store and session. A write first goes through its collection's flow; the local store
 * is then consulted where an error alone does not tell whether the change holds on this device.
 * Once the change stands, the workspace event is announced and the reply says whether it was
 * synced or only saved locally. Task updates add a lock and a row version check, and start over
 * when the row changed underneath them.
 */
#include "mcp_server/workspace.hpp"

#include "backend_auth/backend.hpp"
#include "categories_store/categories.hpp"
#include "local_store/context.hpp"
#include "local_store/guarded_write.hpp"
#include "local_store/object_reader.hpp"
#include "local_store/object_rows.hpp"
#include "local_store/user_store.hpp"
#include "notes_store/commands.hpp"
#include "notes_store/note_folders.hpp"
#include "notes_store/notes.hpp"
#include "notes_store/records.hpp"
#include "realtime/notice.hpp"
#include "records/events.hpp"
#include "result/try.hpp"
#include "sync_collection/services.hpp"
#include "tasks_store/tasks.hpp"
#include "json/read.hpp"
#include "json/write.hpp"

#include <exception>

#include <fmt/format.h>

namespace mcp_server {
namespace {

using records::Note;
using records::Task;
using tasks_store::Tasks;
using tasks_store::TasksPolicy;

sync_collection::Services services(ToolRun& run) { return sync_collection::services_of(run.run); }
notes_store::NotesServices notes(ToolRun& run)
{
    return {run.run.store, run.run.session, notes_store::collab_check(run.app)};
}

// One record that cannot be turned into JSON fails the whole list; the exception ends here as an
// error text.
template <class Record>
Outcome<std::vector<json::Value>> as_values(const std::vector<Record>& records)
{
    std::vector<json::Value> values;
    values.reserve(records.size());
    try {
        for (const auto& record : records)
            values.push_back(json::to_value(record));
    } catch (const std::exception& error) {
        return std::unexpected(std::string(error.what()));
    }
    return values;
}

json::Value sync_reply(bool synced)
{
    if (synced)
        return json::Value{{"status", "synced"}};
    return json::Value{{"status", "savedLocally"}, {"detail", saved_locally_detail}};
}

// The stored task is this save's (the flows may stamp `updatedAt` afresh).
Outcome<bool> stored_as_saved(local_store::UserStore& store, const Task& saved)
{
    // Compares the two as JSON after normalizing both, so a difference that normalizing removes
    // does not count. `updatedAt` is copied across first, leaving the other fields to decide.
    auto stored = TRY(local_store::get_object<TasksPolicy>(store, TasksPolicy::collection, saved.id));
    if (!stored)
        return false;
    Task expected = saved;
    TasksPolicy::normalize(expected);
    Task& found = *stored;
    TasksPolicy::normalize(found);
    found.updatedAt = expected.updatedAt;
    return json::to_value(found) == json::to_value(expected);
}

// Held from an update's read of the stored task to the end of its save.
constexpr std::string_view task_update_lock = "mcp.task_update";

}  // namespace

// Fails with a text when the app has no state, or when the store context or the backend is not in
// it. The returned run keeps `app` by reference, so the handle must outlive it.
Outcome<ToolRun> open_tool_run(const command::AppHandle& app)
{
    auto context = app.state ? app.state->find<local_store::StoreContext>() : nullptr;
    auto backend = app.state ? app.state->find<backend_auth::Backend>() : nullptr;
    if (!context || !backend)
        return std::unexpected(std::string("the local store is not ready"));
    auto run = TRY(backend_auth::Run::begin(*context, *backend));
    return ToolRun{app, std::move(backend), std::move(run)};
}

Outcome<std::vector<json::Value>> load_tasks(ToolRun& run) { return as_values(TRY(Tasks::list(services(run)))); }

Outcome<std::vector<json::Value>> load_notes(ToolRun& run)
{
    return as_values(TRY(notes_store::notes_list(notes(run))));
}

namespace {

// The reply to a task save that has run: a save the server did not take is
// still a save when the task is stored and waits for the next push.
Outcome<json::Value> answer_task_save(ToolRun& run, const Task& task, const std::expected<void, std::string>& saved)
{
    // Asked even after a successful save, because success can still mean that the push is queued;
    // that case is answered as savedLocally.
    bool waiting =
        TRY(sync_collection::waits_for_push(run.run.store, TasksPolicy::collection, TasksPolicy::push_queue, task.id));
    // A waiting push alone does not prove this save: it may belong to an earlier one. The stored
    // task must match as well, or the error is returned. With the error, waiting and a match, the
    // reply is savedLocally.
    if (!saved && !(waiting && TRY(stored_as_saved(run.run.store, task))))
        return std::unexpected(saved.error());
    announce_workspace_change(run.app, TasksPolicy::collection, task.id, "upsert");
    return sync_reply(!waiting);
}

// Turns edited JSON back into a typed task, so a value that does not fit the record is refused
// before anything is stored.
Outcome<Task> read_task(const json::Value& value)
{
    auto task = json::read_value<Task>(value);
    if (!task)
        return std::unexpected(fmt::format("invalid task: {}", task.error()));
    return task;
}

// How often an update reads the task again because a save landed between its
// read and its write.
constexpr int update_attempts = 8;

}  // namespace

Outcome<json::Value> save_task(ToolRun& run, const json::Value& value)
{
    auto task = TRY(read_task(value));
    // The save runs while the arguments are evaluated, so the queue and the store are inspected
    // after it.
    return answer_task_save(run, task, Tasks::save(services(run), task));
}

Outcome<json::Value> update_task(ToolRun& run, std::string_view id,
                                 const std::function<Outcome<void>(json::Value&)>& change)
{
    // Held until the function returns, across all attempts, so two updates cannot interleave.
    // Saves that do not take this lock are caught by the version check instead.
    auto one_at_a_time = run.run.store.lock_sync(task_update_lock);
    auto& store = run.run.store;
    for (int attempt = 0; attempt < update_attempts; ++attempt) {
        // The version first: a save landing after it makes the write below refuse.
        auto seen = TRY(local_store::read_row_version(store, TasksPolicy::collection, id));
        auto stored = TRY(local_store::get_object<TasksPolicy>(store, TasksPolicy::collection, id));
        if (!stored)
            return std::unexpected(fmt::format("no task with id {}. Use tasks_list to find the right id.", id));
        // Built anew on each attempt, so `change` is never applied on top of its own earlier
        // result. An error from it ends the update with nothing written.
        json::Value value = json::to_value(*stored);
        TRY(change(value));
        auto task = TRY(read_task(value));
        // Three outcomes: an error, false when the row no longer has the version `seen`, and true
        // when it was written. Only false goes round again.
        auto saved = Tasks::save_over(services(run), task, seen);
        if (saved && !*saved)
            continue;  // saved meanwhile, by the page say: the change goes onto that save
        if (!saved)
            return answer_task_save(run, task, std::unexpected(std::move(saved.error())));
        // The empty braces are a successful result; whether the push still waits is worked out in
        // answer_task_save.
        return answer_task_save(run, task, {});
    }
    // Reached after eight refused writes; none of them stored the change.
    return std::unexpected(fmt::format("task {} kept changing while it was updated; try again", id));
}

Outcome<json::Value> delete_task(ToolRun& run, std::string_view id)
{
    // The result is kept rather than returned at once, because an error can come after the local
    // copy has gone. Failed and still here is an error; failed but gone is answered as
    // savedLocally; success is synced.
    auto removed = Tasks::remove(services(run), std::string(id));
    // Gone from this device is deleted: the server's copy follows from the queue.
    bool still_here = TRY(local_store::get_object<TasksPolicy>(run.run.store, TasksPolicy::collection, id)).has_value();
    if (!removed && still_here)
        return std::unexpected(std::move(removed.error()));
    announce_workspace_change(run.app, TasksPolicy::collection, id, "delete");
    return sync_reply(static_cast<bool>(removed));
}

Outcome<json::Value> save_note(ToolRun& run, const json::Value& value)
{
    auto note = json::read_value<Note>(value);
    if (!note)
        return std::unexpected(fmt::format("invalid note: {}", note.error()));
    auto saved = TRY(notes_store::note_save(notes(run), *note));
    // The save's own result is the base of the reply; `detail` is added for the savedLocally and
    // conflict outcomes and left out otherwise.
    json::Value reply = json::to_value(saved);
    if (saved.status == records::NoteSaveStatus::savedLocally)
        reply["detail"] = saved_locally_detail;
    // A conflict sends two events: this one without an id for the copy, then the usual one below
    // that names the note.
    if (saved.status == records::NoteSaveStatus::conflict) {
        reply["detail"] = conflict_detail;
        // Other views learn of the conflict copy; the event names no object.
        if (run.app.events)
            run.app.events->emit(
                std::string(records::event_names::workspace_changed),
                realtime::workspace_changed_payload(notes_store::notes_collection, std::nullopt, "upsert"));
    }
    announce_workspace_change(run.app, notes_store::notes_collection, note->id, "upsert");
    return reply;
}

Outcome<json::Value> delete_note(ToolRun& run, std::string_view id)
{
    // Judged as in delete_task: an error counts only while the note is still in the local store.
    auto removed = notes_store::note_delete(notes(run), std::string(id));
    bool still_here =
        TRY(local_store::get_object<notes_store::NotesPolicy>(run.run.store, notes_store::notes_collection, id))
            .has_value();
    if (!removed && still_here)
        return std::unexpected(std::move(removed.error()));
    announce_workspace_change(run.app, notes_store::notes_collection, id, "delete");
    return sync_reply(static_cast<bool>(removed));
}

Outcome<json::Value> list_categories(ToolRun& run)
{
    json::Value entries = json::Value::array();
    for (const auto& category : TRY(categories_store::Categories::list(services(run))))
        entries.push_back({{"color", category.color}, {"id", category.id}, {"name", category.name}});
    return json::Value{{"categories", std::move(entries)}};
}

Outcome<json::Value> list_note_folders(ToolRun& run)
{
    json::Value entries = json::Value::array();
    for (const auto& folder : TRY(notes_store::NoteFolders::list(services(run)))) {
        json::Value entry = {{"id", folder.id}, {"name", folder.name}};
        // Left out, not null, for a folder without a parent.
        if (folder.parentId)
            entry["parentId"] = *folder.parentId;
        entries.push_back(std::move(entry));
    }
    return json::Value{{"folders", std::move(entries)}};
}

// Called once a write is done. An exception from the emit is swallowed, since passing it on would
// report a stored change as failed and invite a repeat.
void announce_workspace_change(const command::AppHandle& app, std::string_view collection, std::string_view object_id,
                               std::string_view op)
{
    if (!app.events)
        return;
    try {
        app.events->emit(std::string(records::event_names::workspace_changed),
                         realtime::workspace_changed_payload(collection, std::string(object_id), op));
    } catch (const std::exception&) {
        // The write stands; a window that missed the event catches up on its next list.
    }
}

}  // namespace mcp_server
