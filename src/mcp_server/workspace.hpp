#pragma once
// The tools' road to the user's records: the same collection flows as the
// front end's commands (tasks, notes, categories, notebooks), each run opening
// the signed-in user's store once, and the workspace-changed event after every
// write so that the open windows show it at once.
#include "command/app_handle.hpp"
#include "json/value.hpp"

#include <expected>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace mcp_server {

template <class T>
using Outcome = std::expected<T, std::string>;

// Every task (brought up to date with the server as far as it can be), as JSON.
Outcome<std::vector<json::Value>> load_tasks(const command::AppHandle& app);
// Every note, those in the trash included, as JSON.
Outcome<std::vector<json::Value>> load_notes(const command::AppHandle& app);

// Stores the task and tries to bring it to the server; the reply says whether
// it got there ({"status":"synced"}) or waits on this device
// ({"status":"savedLocally","detail":…}). A task stored and queued while the
// server cannot be reached is saved, not failed: a client that retried would
// make a duplicate.
Outcome<json::Value> save_task(const command::AppHandle& app, const json::Value& task);
// Applies `change` to the task as it is stored at that moment and saves it
// as save_task does. Updates run one at a time, each reading the row the one
// before left, so that each touches only what it changes.
Outcome<json::Value> update_task(const command::AppHandle& app, std::string_view id,
                                 const std::function<Outcome<void>(json::Value&)>& change);
// Deletes the task here at once and on the server now or later; the reply is
// the same sync status.
Outcome<json::Value> delete_task(const command::AppHandle& app, std::string_view id);

// Stores the note and tries to bring it to the server; the reply is
// {"status":"synced"|"savedLocally"|"conflict", "detail"?, "conflictCopyId"?}.
Outcome<json::Value> save_note(const command::AppHandle& app, const json::Value& note);
// Erases the note here at once and on the server now or later; the reply is
// the sync status, as for a task.
Outcome<json::Value> delete_note(const command::AppHandle& app, std::string_view id);

// {"categories":[{color,id,name}…]} and {"folders":[{id,name,parentId?}…]}.
Outcome<json::Value> list_categories(const command::AppHandle& app);
Outcome<json::Value> list_note_folders(const command::AppHandle& app);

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
