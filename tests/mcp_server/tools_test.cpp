// The tools over the real store and, signed in, the fake backend: what they
// store, what they answer, what the windows hear.
#include <gtest/gtest.h>

#include "categories_store/categories.hpp"
#include "fake_backend/fake_backend.hpp"
#include "fake_sockets/sync_v2_acks.hpp"
#include "local_store/collection_loader.hpp"
#include "local_store/object_writer.hpp"
#include "mcp_home.hpp"
#include "mcp_server/workspace.hpp"
#include "notes_store/notes.hpp"
#include "sync_collection/services.hpp"
#include "tasks_store/tasks.hpp"
#include "json/read.hpp"

#include <chrono>
#include <set>
#include <thread>

namespace {

using mcp_test::McpHome;
using tasks_store::TasksPolicy;

// Takes the value without checking it, so this suits only literals in the tests that are known to
// be valid JSON.
json::Value parse(std::string_view text) { return json::read_text<json::Value>(text).value(); }

// Reads the collection straight from the local store, not through a tool, so a test can hold a
// tool's answer against what was really stored. A failed load is recorded as a test failure and
// gives an empty list, which is why callers check the size before indexing.
std::vector<records::Task> stored_tasks(McpHome& home)
{
    auto tasks = local_store::load_collection<TasksPolicy>(home.store(), TasksPolicy::collection);
    EXPECT_TRUE(tasks) << tasks.error();
    return tasks.value_or(std::vector<records::Task>{});
}

// Builds the notice that `home.changes()` is compared with. The comparison covers the whole
// object, so a notice with a missing or additional key does not match.
json::Value change(std::string_view collection, std::string_view id, std::string_view op)
{
    return json::Value{{"collection", collection}, {"objectId", id}, {"op", op}};
}

// Puts a task into the store without going through a tool, so no change is recorded and a test can
// still expect `home.changes()` to be empty afterwards. A failed ASSERT here leaves only this
// helper; the calling test runs on.
void store_task(McpHome& home, const json::Value& task)
{
    auto record = json::read_value<records::Task>(task);
    ASSERT_TRUE(record) << record.error();
    ASSERT_TRUE(local_store::put_object<TasksPolicy>(home.store(), TasksPolicy::collection, record->id, *record));
}

TEST(TaskTools, CreateUpdateListGetAndDeleteOnThisDevice)
{
    McpHome home;  // signed out: nothing reaches a server
    // The blanks around the title are there to be trimmed: both the answer and the stored task
    // hold "Plan trip".
    auto created = home.ok("task_create", {{"title", "  Plan trip  "}});
    const std::string id = created["created"]["id"];
    EXPECT_EQ(created["created"]["title"], "Plan trip");
    EXPECT_EQ(created["sync"]["status"], "savedLocally");
    auto stored = stored_tasks(home);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].id, id);
    EXPECT_EQ(stored[0].title, "Plan trip");
    EXPECT_EQ(stored[0].description, "");
    // A new task has equal times; neither time is compared with the clock.
    EXPECT_EQ(stored[0].createdAt, stored[0].updatedAt);
    EXPECT_EQ(home.changes(), std::vector<json::Value>{change("tasks", id, "upsert")});

    // The link is kept on the child, as its `parentId`. `task_get` on the parent gathers the
    // children from it, so the parent itself needs no update.
    auto child = home.ok("task_create", {{"title", "Book flights"}, {"parentId", id}, {"estimatedMinutes", 30}});
    const std::string child_id = child["created"]["id"];
    auto got = home.ok("task_get", {{"id", id}});
    EXPECT_EQ(got["title"], "Plan trip");
    ASSERT_EQ(got["subtasks"].size(), 1u);
    EXPECT_EQ(got["subtasks"][0]["id"], child_id);

    auto updated = home.ok("task_update", {{"id", id}, {"status", "in_progress"}, {"scheduledStart", "2026-08-06"}});
    EXPECT_EQ(updated["updated"]["status"], "in_progress");
    EXPECT_EQ(updated["updated"]["scheduledStart"], "2026-08-06");
    // Two tasks are stored by now, but the child was never given this status, so the filter counts
    // one.
    EXPECT_EQ(home.ok("tasks_list", {{"status", "in_progress"}})["total"], 1);
    // A bad argument stores nothing.
    EXPECT_EQ(
        home.error("task_update", {{"id", id}, {"title", "Renamed"}, {"scheduledStart", "tomorrow"}}).substr(0, 16),
        "`scheduledStart`");
    // The refused call also carried a valid title. The old title is still there, so an update is
    // taken whole or not at all.
    EXPECT_EQ(home.ok("task_get", {{"id", id}})["title"], "Plan trip");

    // The limit cuts what is returned, not what is counted: one of two tasks comes back, `total`
    // stays 2 and `truncated` tells the caller that there is more.
    auto listed = home.ok("tasks_list", {{"limit", 1}});
    EXPECT_EQ(listed["returned"], 1);
    EXPECT_EQ(listed["total"], 2);
    EXPECT_EQ(listed["truncated"], true);
    EXPECT_EQ(listed["tasks"][0]["id"], id);  // the latest change first

    // Deleting a parent does not delete its children. The answer counts them as orphaned, and the
    // checks below find the child still stored and still naming the deleted parent.
    auto deleted = home.ok("task_delete", {{"id", id}});
    EXPECT_EQ(deleted["deleted"], (json::Value{{"id", id}, {"title", "Plan trip"}}));
    EXPECT_EQ(deleted["orphanedSubtasks"], 1);
    EXPECT_EQ(home.changes().back(), change("tasks", id, "delete"));
    // Deleting the same task again is an error that names the id, not a silent success.
    EXPECT_EQ(home.error("task_delete", {{"id", id}}),
              "no task with id " + id + ". Use tasks_list to find the right id.");
    stored = stored_tasks(home);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].parentId, id);
}

TEST(TaskTools, ATaskSharedAsViewOnlyIsNeitherChangedNorDeleted)
{
    McpHome home;
    home.ok("tasks_list");  // the one-time migrations, which start the collection afresh, are done
    store_task(home, parse(R"({"id":"shared","title":"Theirs","createdAt":1,"updatedAt":1,
                              "share":{"role":"viewer"}})"));
    store_task(home, parse(R"({"id":"edit","title":"Ours too","createdAt":1,"updatedAt":1,
                              "share":{"role":"editor"}})"));
    // Both tools must refuse with the same words, and before anything is written or announced.
    EXPECT_EQ(home.error("task_update", {{"id", "shared"}, {"title", "Mine now"}}),
              "task shared was shared with you as view-only; ask the owner for edit access");
    EXPECT_EQ(home.error("task_delete", {{"id", "shared"}}),
              "task shared was shared with you as view-only; ask the owner for edit access");
    EXPECT_TRUE(home.changes().empty());
    EXPECT_EQ(stored_tasks(home).size(), 2u);
    // This task has a `share` too, so it is the viewer role that blocks a change, not the mere
    // fact that the task is shared.
    EXPECT_EQ(home.ok("task_update", {{"id", "edit"}, {"title", "Edited"}})["updated"]["title"], "Edited");
}

TEST(TaskTools, ASaveTheServerCannotTakeIsReportedSavedAndQueuedNotFailed)
{
    fake_backend::FakeBackend server;
    auto user = server.add_account("ada@example.com", "secret-password");
    McpHome home(server, user);
    home.sync_v2(false);
    home.ok("tasks_list");  // the one-time import is done
    // The fault is set only after the listing above, so it hits the push of the new task and not
    // the import. Whatever is left of the ten failures is dropped by `clear_faults` below.
    server.fail_next("/v1/workspace/tasks", 503, 10);
    auto created = home.ok("task_create", {{"title", "Offline edit"}});
    EXPECT_EQ(created["sync"], (json::Value{{"status", "savedLocally"}, {"detail", mcp_server::saved_locally_detail}}));
    const std::string id = created["created"]["id"];
    // The queue must hold the very id that the create answered, since that entry is what gets the
    // task to the server later.
    auto queued = sync_collection::queued_push_ids(home.store(), TasksPolicy::push_queue);
    ASSERT_TRUE(queued);
    EXPECT_EQ(*queued, std::vector<std::string>{id});
    EXPECT_EQ(home.changes(), std::vector<json::Value>{change("tasks", id, "upsert")});

    server.clear_faults();
    // No task is written between the failed push and the check below, so the listing alone must
    // send what was queued.
    home.ok("tasks_list");  // the queue goes out
    EXPECT_TRUE(server.object(user, "tasks", id));
    // The whole `sync` object is compared: a synced save carries no `detail`, unlike one that was
    // only saved locally.
    EXPECT_EQ(home.ok("task_update", {{"id", id}, {"status", "done"}})["sync"], (json::Value{{"status", "synced"}}));
    EXPECT_EQ(server.object(user, "tasks", id)->data["status"], "done");
}

// Clients creating tasks at once on a store nobody has used yet: every task a
// create answered is stored.
TEST(TaskTools, ConcurrentFirstCreatesAreAllStored)
{
    constexpr int clients = 16, creates_per_client = 3;
    McpHome home;
    // Sized before any thread starts, with one inner list for each client. Each thread appends
    // only to its own list, so no lock is needed; growing the outer vector while the threads run
    // would break that.
    std::vector<std::vector<std::string>> answered(clients);
    std::vector<std::thread> threads;
    // `client` is captured by value because the loop goes on changing it. Everything else is
    // captured by reference and stays alive until the joins below.
    for (int client = 0; client < clients; ++client)
        threads.emplace_back([&, client] {
            for (int n = 0; n < creates_per_client; ++n) {
                auto title = "load " + std::to_string(client) + "-" + std::to_string(n);
                // A create that fails is left out here instead of stopping the thread. The count
                // at the end, 16 * 3 = 48, shows the gap.
                if (auto created = home.call("task_create", {{"title", title}}); created)
                    answered[client].push_back((*created)["created"]["id"]);
            }
        });
    for (auto& thread : threads)
        thread.join();

    // Sets make the comparison independent of the order in which the threads finished. An id
    // handed out twice would collapse into one entry and bring `created` below 48.
    std::set<std::string> created, stored;
    for (const auto& ids : answered)
        created.insert(ids.begin(), ids.end());
    for (const auto& task : stored_tasks(home))
        stored.insert(task.id);
    EXPECT_EQ(created.size(), std::size_t{clients * creates_per_client}) << "every create is answered";
    EXPECT_EQ(stored, created);
}

TEST(TaskTools, WithSyncV2AWriteReachesTheServerOrStaysDirty)
{
    fake_backend::FakeBackend server;
    auto user = server.add_account("ada@example.com", "secret-password");
    fake_sockets::serve_sync_v2_writes_with_object(server);
    McpHome home(server, user);
    home.sync_v2(true);
    auto created = home.ok("task_create", {{"title", "Pushed"}});
    const std::string id = created["created"]["id"];
    EXPECT_EQ(created["sync"]["status"], "synced");
    EXPECT_TRUE(server.object(user, "tasks", id));

    // Both the sync route and the workspace route fail, so the write cannot reach the server by
    // the other path and be reported as synced.
    server.fail_next("/v1/sync", 503, 10);
    server.fail_next("/v1/workspace", 503, 10);
    auto offline = home.ok("task_create", {{"title", "Waits"}});
    EXPECT_EQ(offline["sync"]["status"], "savedLocally");
    // Only the second task is dirty. The first one was pushed, so its mark must be gone.
    EXPECT_EQ(home.dirty("tasks"), std::vector<std::string>{offline["created"]["id"].get<std::string>()});
}

// A task whose push the server refuses neither holds another task's reply
// back nor is reported synced with it: each reply follows its own task's push,
// in both sync modes.
TEST(TaskTools, ASaveIsReportedSyncedExactlyWhenItsOwnPushIsTaken)
{
    for (bool sync_v2 : {false, true}) {
        SCOPED_TRACE(sync_v2 ? "sync v2" : "legacy");
        fake_backend::FakeBackend server;
        auto user = server.add_account("ada@example.com", "secret-password");
        if (sync_v2)
            fake_sockets::serve_sync_v2_writes_with_object(server);
        McpHome home(server, user);
        home.sync_v2(sync_v2);
        home.ok("tasks_list");  // the one-time import is done

        // The id is not known until the create has answered, so the fault first covers the whole
        // tasks route. It is then replaced by one on this task's own path; the wide fault has to
        // be cleared first, or it would refuse the second task as well.
        server.fail_next("/v1/workspace/tasks", 503, 1000);
        auto held = home.ok("task_create", {{"title", "Held"}});
        EXPECT_EQ(held["sync"]["status"], "savedLocally");
        const std::string held_id = held["created"]["id"];
        server.clear_faults();
        server.fail_next("/v1/workspace/tasks/" + held_id, 503, 1000);

        // The held task is still waiting and still refused while this one is created. Its failure
        // must not leak into this reply.
        auto taken = home.ok("task_create", {{"title", "Taken"}});
        EXPECT_EQ(taken["sync"]["status"], "synced");
        // The two updates check the same in both directions: the held task stays `savedLocally`
        // while the other is `synced`, although both are saved in the same home.
        EXPECT_EQ(home.ok("task_update", {{"id", held_id}, {"title", "Held again"}})["sync"]["status"], "savedLocally");
        EXPECT_EQ(home.ok("task_update", {{"id", taken["created"]["id"]}, {"status", "done"}})["sync"]["status"],
                  "synced");

        server.clear_faults();
        EXPECT_EQ(home.ok("task_update", {{"id", held_id}, {"title", "Taken at last"}})["sync"]["status"], "synced");
        ASSERT_TRUE(server.object(user, "tasks", held_id));
        // The server ends with the newest title, not with "Held" or "Held again" from the refused
        // pushes.
        EXPECT_EQ(server.object(user, "tasks", held_id)->data["title"], "Taken at last");
    }
}

// Two clients update different fields of one task at once, while the server
// answers slowly enough that both read the task before either saves it (and,
// as the control, one after the other): each change is kept.
TEST(TaskTools, ConcurrentUpdatesOfOneTaskEachKeepTheFieldsTheySent)
{
    // Each of the four combinations gets a fresh server and home, so no task or fault carries over
    // from one to the next.
    for (bool v2 : {false, true}) {
        for (bool at_once : {true, false}) {
            fake_backend::FakeBackend server;
            auto user = server.add_account("ada@example.com", "secret-password");
            fake_sockets::serve_sync_v2_writes_with_object(server);
            McpHome home(server, user);
            home.sync_v2(v2);
            const std::string where = std::string(v2 ? "sync v2" : "legacy") + (at_once ? ", at once" : ", control");
            for (int round = 0; round < 4; ++round) {
                const std::string id = home.ok("task_create", {{"title", "Draft"}})["created"]["id"];
                // Works on a copy of the fields because the id has to be added to them. At once,
                // it runs on two threads, each with its own `args`.
                auto update = [&](const json::Value& fields) {
                    json::Value args = fields;
                    args["id"] = id;
                    EXPECT_TRUE(home.call("task_update", args)) << where;
                };
                // Each update sends a single field. If an update wrote back the whole task as it
                // had read it, the later write would undo the earlier one, and one of the two
                // checks below would fail.
                const json::Value title = {{"title", "Renamed"}}, status = {{"status", "in_progress"}};
                if (at_once) {
                    server.delay_next("/v1/", std::chrono::milliseconds(30), 4);
                    // The thread uses `update` and `status` by reference, so it must be joined
                    // before this block ends. The join also makes sure that both updates are
                    // finished before the task is read.
                    std::thread other([&] { update(status); });
                    update(title);
                    other.join();
                } else {
                    update(status);
                    update(title);
                }
                auto task = home.ok("task_get", {{"id", id}});
                EXPECT_EQ(task["title"], "Renamed") << where << ", round " << round;
                EXPECT_EQ(task["status"], "in_progress") << where << ", round " << round;
            }
        }
    }
}

// The page saves the task (its description) after an update has read it and
// before the update writes (the control: no such save): the update's change
// goes onto the page's save, and neither is lost, in both sync modes.
TEST(TaskTools, APageSaveBetweenAnUpdatesReadAndWriteIsKept)
{
    for (bool v2 : {false, true}) {
        for (bool page_saves : {true, false}) {
            fake_backend::FakeBackend server;
            auto user = server.add_account("ada@example.com", "secret-password");
            fake_sockets::serve_sync_v2_writes_with_object(server);
            McpHome home(server, user);
            home.sync_v2(v2);
            const std::string where = std::string(v2 ? "sync v2" : "legacy") + (page_saves ? "" : ", control");
            const std::string id = home.ok("task_create", {{"title", "Draft"}})["created"]["id"];
            // Calls `update_task` directly instead of the tool, because its callback runs between
            // the read and the write. That is the one place where the page's save can be slipped
            // in at a known moment.
            auto run = mcp_server::open_tool_run(home.app());
            ASSERT_TRUE(run) << run.error();
            int reads = 0;
            // The callback may run more than once, each time with the task as just read, so it has
            // to give the right result when repeated. Only the first run makes the page's save;
            // otherwise each new attempt would meet another conflict.
            auto updated = mcp_server::update_task(*run, id, [&](json::Value& task) -> mcp_server::Outcome<void> {
                if (++reads == 1 && page_saves) {
                    // Copied before the status is set below, so the page's save carries the old
                    // status, as a page unaware of the update would.
                    auto page_copy = json::read_value<records::Task>(task).value();
                    page_copy.description = "typed on the page";
                    // Makes the page's save one step newer than the copy that the update has read.
                    page_copy.updatedAt += 1;
                    EXPECT_TRUE(
                        tasks_store::Tasks::save(sync_collection::Services{home.store(), home.session()}, page_copy));
                }
                task["status"] = "in_progress";
                return {};
            });
            ASSERT_TRUE(updated) << updated.error();
            // With the page's save in between, the first attempt is out of date, so the task is
            // read again and the change applied to the new copy: two reads. The control needs one.
            EXPECT_EQ(reads, page_saves ? 2 : 1) << where;
            auto task = home.ok("task_get", {{"id", id}});
            EXPECT_EQ(task["status"], "in_progress") << where;
            EXPECT_EQ(task["description"], page_saves ? "typed on the page" : "") << where;
            auto held = server.object(user, "tasks", id);
            ASSERT_TRUE(held) << where;
            EXPECT_EQ(held->data["status"], "in_progress") << where;
            // The server's copy must hold both changes too, not just the local one. The default
            // covers a task sent without a description.
            EXPECT_EQ(held->data.value("description", ""), page_saves ? "typed on the page" : "") << where;
        }
    }
}

TEST(NoteTools, CreateGetUpdateTrashAndErase)
{
    McpHome home;
    // The preview is the body on one line: the two line breaks between "# One" and "Two" become a
    // single space, and the heading mark stays.
    auto created = home.ok("note_create", {{"title", "Ideas"}, {"body", "# One\n\nTwo"}, {"tags", {"Work"}}});
    const std::string id = created["created"]["id"];
    EXPECT_EQ(created["created"]["preview"], "# One Two");
    EXPECT_EQ(created["sync"]["status"], "savedLocally");
    auto got = home.ok("note_get", {{"id", id}});
    EXPECT_EQ(got["body"], "# One\n\nTwo");
    // `note_get` gives the full body, so it leaves out the preview, and `readOnly` is absent, not
    // false, on a note the user may change.
    EXPECT_FALSE(got.contains("preview"));
    EXPECT_FALSE(got.contains("readOnly"));

    auto services = notes_store::NotesServices{home.store(), home.session(), {}};
    auto notes = notes_store::load_notes_newest_first(services.store);
    ASSERT_TRUE(notes);
    ASSERT_EQ(notes->size(), 1u);
    EXPECT_EQ((*notes)[0].schemaVersion, 1);
    ASSERT_TRUE((*notes)[0].blocks);

    // An update that sends only `pinned` must leave the body as it was, line breaks included.
    home.ok("note_update", {{"id", id}, {"pinned", true}});
    EXPECT_EQ(home.ok("note_get", {{"id", id}})["body"], "# One\n\nTwo");
    // The tag was given as "Work" and is asked for as "WORK": the filter ignores case.
    EXPECT_EQ(home.ok("notes_list", {{"tag", "WORK"}})["notes"][0]["pinned"], true);

    // Without `permanent` the note is only put in the trash. It leaves the normal list, but is
    // still found with `includeTrashed`.
    auto trashed = home.ok("note_delete", {{"id", id}});
    EXPECT_EQ(trashed["permanent"], false);
    EXPECT_EQ(trashed["trashed"], (json::Value{{"id", id}, {"title", "Ideas"}}));
    EXPECT_EQ(home.ok("notes_list")["total"], 0);
    EXPECT_EQ(home.ok("notes_list", {{"includeTrashed", true}})["notes"][0]["trashed"], true);
    // Trashing changes a record that stays in the store, so the windows hear "upsert". Only the
    // permanent delete below is announced as "delete".
    EXPECT_EQ(home.changes().back(), change("notes", id, "upsert"));

    EXPECT_EQ(home.ok("note_delete", {{"id", id}, {"permanent", true}})["permanent"], true);
    EXPECT_EQ(home.changes().back(), change("notes", id, "delete"));
    EXPECT_EQ(home.error("note_get", {{"id", id}}), "no note with id " + id + ". Use notes_list to find the right id.");
}

TEST(NoteTools, AViewOnlyNoteIsReadButNeverChanged)
{
    McpHome home;
    auto note = json::read_value<records::Note>(parse(
        R"({"id":"v","title":"Theirs","body":"x","tags":[],"createdAt":1,"updatedAt":1,"share":{"role":"viewer"}})"));
    ASSERT_TRUE(note);
    ASSERT_TRUE(local_store::put_object<notes_store::NotesPolicy>(home.store(), "notes", "v", *note));
    EXPECT_EQ(home.ok("note_get", {{"id", "v"}})["readOnly"], true);
    // The arguments pick the tool: those with a title go to `note_update`, those with the id alone
    // to `note_delete`. Both must refuse in the same words.
    for (const auto& args : {json::Value{{"id", "v"}, {"title", "Mine"}}, json::Value{{"id", "v"}}})
        EXPECT_EQ(home.error(args.contains("title") ? "note_update" : "note_delete", args),
                  "note v was shared with you as view-only; ask the owner for edit access");
    EXPECT_TRUE(home.changes().empty());
}

TEST(ReferenceLists, ACategoryMadeOfflineIsListedNotPruned)
{
    fake_backend::FakeBackend server;
    auto user = server.add_account("ada@example.com", "secret-password");
    McpHome home(server, user);
    home.sync_v2(false);
    // Runs before the fault is set, so the seeding and the import are not disturbed by it.
    home.ok("task_categories_list");  // seeds, one-time import
    server.fail_next("/v1/workspace/categories", 503, 5);
    records::Category offline;
    offline.id = "cat-offline";
    offline.name = "Errands";
    offline.color = "#123456";
    offline.createdAt = offline.updatedAt = 1'000;
    auto saved = categories_store::Categories::save({home.store(), home.session()}, offline);
    EXPECT_FALSE(saved);  // the server was down: stored and queued
    server.clear_faults();
    // The server did not take the category, so its own list lacks it. A listing that simply copied
    // the server's list would drop the category; one still waiting to be sent has to be kept.
    auto listed = home.ok("task_categories_list");
    // The seeded categories are in the list as well, so the test looks for its own entry instead
    // of comparing the whole list.
    bool found = false;
    for (const auto& entry : listed["categories"])
        found = found || entry == json::Value{{"color", "#123456"}, {"id", "cat-offline"}, {"name", "Errands"}};
    EXPECT_TRUE(found) << listed.dump();
    EXPECT_EQ(home.ok("note_folders_list"), parse(R"({"folders":[]})"));
}

}  // namespace
