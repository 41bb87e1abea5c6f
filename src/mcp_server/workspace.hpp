#pragma once
// The tools' road to the user's records: the same collection flows as the
// front end's commands (tasks, notes, categories, notebooks), and the
// workspace-changed event after every write so that the open windows show it
// at once.
//
// A tool call is one run: it opens the signed-in user's store and takes that
// user's session once, and its loads and saves all use them. An update that
// loads, then saves, so never writes one user's records into another's store
// or account when someone else signs in between.
#include "backend_auth/run_session.hpp"
#include "command/app_handle.hpp"
#include "json/value.hpp"

#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace mcp_server {

template <class T>
using Outcome = std::expected<T, std::string>;

struct ToolRun {
    const command::AppHandle& app;
    std::shared_ptr<backend_auth::Backend> backend;  // kept alive for the session
    backend_auth::Run run;
};

// The run of one tool call, for the user signed in now.
Outcome<ToolRun> open_tool_run(const command::AppHandle& app);

// Every task (brought up to date with the server as far as it can be), as JSON.
Outcome<std::vector<json::Value>> load_tasks(ToolRun& run);
// Every note, those in the trash included, as JSON.
Outcome<std::vector<json::Value>> load_notes(ToolRun& run);

// Stores the task and tries to bring it to the server; the reply says whether
// it got there ({"status":"synced"}) or waits on this device
// ({"status":"savedLocally","detail":…}). A task stored and queued while the
// server cannot be reached is saved, not failed: a client that retried would
// make a duplicate.
Outcome<json::Value> save_task(ToolRun& run, const json::Value& task);
// Applies `change` to the task as it is stored at that moment and saves it
// as save_task does. Updates run one at a time, each reading the row the one
// before left, and each writes only over the row it read: a save landing in
// between (the page's, say) is read again and the change applied onto it, so
// that each touches only what it changes.
Outcome<json::Value> update_task(ToolRun& run, std::string_view id,
                                 const std::function<Outcome<void>(json::Value&)>& change);
// Deletes the task here at once and on the server now or later; the reply is
// the same sync status.
Outcome<json::Value> delete_task(ToolRun& run, std::string_view id);

// Stores the note and tries to bring it to the server; the reply is
// {"status":"synced"|"savedLocally"|"conflict", "detail"?, "conflictCopyId"?}.
Outcome<json::Value> save_note(ToolRun& run, const json::Value& note);
// Erases the note here at once and on the server now or later; the reply is
// the sync status, as for a task.
Outcome<json::Value> delete_note(ToolRun& run, std::string_view id);

// {"categories":[{color,id,name}…]} and {"folders":[{id,name,parentId?}…]}.
Outcome<json::Value> list_categories(ToolRun& run);
Outcome<json::Value> list_note_folders(ToolRun& run);

// Emits zintra://workspace-changed {collection, objectId, op} to every window;
// a failure to emit changes nothing.
void announce_workspace_change(const command::AppHandle& app, std::string_view collection, std::string_view object_id,
                               std::string_view op);

inline constexpr std::string_view saved_locally_detail =
    "Saved on this device. Zintra could not reach the server, and will push it when it can.";
inline constexpr std::string_view conflict_detail =
    "Another device changed this note first. The server's version was kept and your text was saved as a separate "
    "conflicted copy.";

}  // namespace mcp_server
