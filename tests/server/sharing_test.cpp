/*
 * Exercises sharing between two accounts over HTTP against a running server: one account offers a
 * task, note or folder, the other accepts it, and both then read and write the shared records. A
 * test stores records as the owner, makes the share, has it answered, and compares what each
 * side's lists hold. The order matters, because a share opens nothing to the recipient until it is
 * accepted. The last test follows the same records through the recipient's changes feed, where the
 * sequence numbers count as much as the contents.
 */
#include <gtest/gtest.h>

#include <map>

#include "server_fixture.hpp"

namespace server_tests {
namespace {

using http::Method;

// Gives each test a fresh owner and recipient, and wraps the requests so that a test reads as a
// series of steps by one or the other. Helpers that return a value check with EXPECT, since ASSERT
// needs a void function.
class Sharing : public ServerTest {
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        // GTEST_SKIP and a failed ASSERT leave only the function they stand in, so control comes
        // back here even when the base gave up early. Registering then would go through a client
        // or a server that was not made.
        if (IsSkipped() || HasFatalFailure())
            return;
        owner_ = registered();
        recipient_ = registered();
    }

    // A JSON task body. A test that edits a stored task passes an updated_at above the default 10,
    // so that the edit is the newer version.
    static std::string task(const std::string& id, const std::string& title, std::optional<std::string> parent = {},
                            std::int64_t updated_at = 10)
    {
        json::Value record = {{"id", id}, {"title", title}, {"createdAt", 1}, {"updatedAt", updated_at}};
        // A task without a parent carries no parentId key at all, rather than a null one.
        if (parent)
            record["parentId"] = *parent;
        return record.dump();
    }
    static std::string note(const std::string& id, const std::string& title, std::int64_t updated_at = 10)
    {
        return json::Value{{"id", id}, {"title", title}, {"createdAt", 1}, {"updatedAt", updated_at}}.dump();
    }

    // The path is relative to the workspace, such as "tasks/t1". The reply comes back whatever its
    // status, so refusals can be examined; put_ok is for writes that must succeed.
    Reply put(const Account& who, const std::string& path, const std::string& body,
              std::vector<http::Header> headers = {})
    {
        return call_as(who, Method::Put, "/v1/workspace/" + path, body, std::move(headers));
    }
    void put_ok(const Account& who, const std::string& path, const std::string& body)
    {
        Reply reply = put(who, path, body);
        // A failure here ends this helper only; the calling test is marked failed but goes on.
        ASSERT_EQ(reply.status, 200u) << path << ": " << reply.body;
    }
    json::Value list(const Account& who, const std::string& collection)
    {
        Reply reply = call_as(who, Method::Get, "/v1/workspace/" + collection);
        EXPECT_EQ(reply.status, 200u) << reply.body;
        return reply.json();
    }
    static std::vector<std::string> ids(const json::Value& records)
    {
        std::vector<std::string> found;
        for (const auto& record : records)
            found.push_back(record["id"]);
        // Sorted, so a test compares which records are listed and not their order. Duplicates stay
        // in, so a record listed twice fails the comparison.
        std::sort(found.begin(), found.end());
        return found;
    }
    // The pointer leads into `records` and is good only while that value lives; null when no
    // record has the id.
    static const json::Value* find(const json::Value& records, const std::string& id)
    {
        for (const auto& record : records)
            if (record["id"] == id)
                return &record;
        return nullptr;
    }
    // The offer always goes from owner_ to recipient_. 201 is the answer to a new share; a test
    // that repeats an offer passes 200.
    json::Value share(const std::string& collection, const std::string& id, unsigned expected = 201)
    {
        Reply reply = call_as(
            owner_, Method::Post, "/v1/shares",
            json::Value{{"collection", collection}, {"objectId", id}, {"recipientEmail", recipient_.email}}.dump());
        EXPECT_EQ(reply.status, expected) << reply.body;
        return reply.json();
    }
    // Answers as the recipient, the only side that may; the owner's attempt gets 403 in
    // RefusalsNameTheirReason.
    void answer(const std::string& share_id, const std::string& action)
    {
        Reply reply = call_as(recipient_, Method::Post, "/v1/shares/" + share_id + "/respond",
                              json::Value{{"action", action}}.dump());
        ASSERT_EQ(reply.status, 200u) << reply.body;
    }
    void set_role(const std::string& share_id, const std::string& role)
    {
        Reply reply = call_as(owner_, Method::Patch, "/v1/shares/" + share_id, json::Value{{"role", role}}.dump());
        ASSERT_EQ(reply.status, 200u) << reply.body;
        EXPECT_EQ(reply.json()["role"], role);
    }

    // share() and set_role() act as owner_, answer() as recipient_.
    Account owner_;
    Account recipient_;
};

using Ids = std::vector<std::string>;

TEST_P(Sharing, AnAcceptedTaskShareShowsTheTaskAndItsStepsAndTheRecipientsEditsLandWithTheOwner)
{
    put_ok(owner_, "tasks/t1", task("t1", "Move house"));
    // t2 hangs under t1 and t3 stands alone, so the later lists show how far a share of t1
    // reaches: to t2, but not to t3.
    put_ok(owner_, "tasks/t2", task("t2", "Pack books", "t1"));
    put_ok(owner_, "tasks/t3", task("t3", "Private errand"));

    json::Value made = share("tasks", "t1");
    // The request names neither a status nor a role; these are what a new share starts with.
    EXPECT_EQ(made["status"], "pending");
    EXPECT_EQ(made["role"], "editor");
    EXPECT_EQ(made["owner"]["email"], owner_.email);
    EXPECT_EQ(made["recipient"]["email"], recipient_.email);
    // Inviting again answers the share that exists.
    EXPECT_EQ(share("tasks", "t1", 200)["id"], made["id"]);
    const std::string share_id = made["id"];

    // The invitation waits among the recipient's notifications; nothing is shared before the answer.
    json::Value notifications = list(recipient_, "notifications");
    ASSERT_EQ(notifications.size(), 1u) << notifications.dump();
    EXPECT_EQ(notifications[0]["kind"], "task_share_invite");
    EXPECT_EQ(notifications[0]["source"]["id"], share_id);
    EXPECT_EQ(notifications[0]["body"], "Move house");
    EXPECT_TRUE(list(recipient_, "tasks").empty());

    answer(share_id, "accept");
    json::Value seen = list(recipient_, "tasks");
    EXPECT_EQ(ids(seen), (Ids{"t1", "t2"}));
    // t2 was not shared itself. It carries the id of t1's share because it is reached through its
    // parent.
    EXPECT_EQ((*find(seen, "t2"))["share"]["id"], share_id);
    EXPECT_EQ((*find(seen, "t2"))["share"]["owner"]["id"], owner_.user_id);
    EXPECT_EQ((*find(seen, "t2"))["ownerId"], owner_.user_id);
    json::Value owners = list(owner_, "tasks");
    ASSERT_EQ((*find(owners, "t1"))["sharedWith"].size(), 1u);
    EXPECT_EQ((*find(owners, "t1"))["sharedWith"][0]["status"], "accepted");
    // sharedWith stands on the shared root alone; the step below it has none, even in the owner's
    // list.
    EXPECT_FALSE(find(owners, "t2")->contains("sharedWith"));

    // An edit, a step added later and a deleted step all land in the owner's store.
    put_ok(recipient_, "tasks/t2", task("t2", "Pack every book", "t1", 20));
    // The owner has no t4 yet. Its parent t1 is what takes this new task to the owner's store
    // instead of the recipient's.
    put_ok(recipient_, "tasks/t4", task("t4", "Book a van", "t1", 20));
    ASSERT_EQ(call_as(recipient_, Method::Delete, "/v1/workspace/tasks/t2").status, 200u);
    owners = list(owner_, "tasks");
    EXPECT_EQ(ids(owners), (Ids{"t1", "t3", "t4"}));
    EXPECT_EQ(ids(list(recipient_, "tasks")), (Ids{"t1", "t4"}));
    // The share field belongs to the recipient's view. The owner sees t4 as an ordinary task,
    // although the recipient made it.
    EXPECT_FALSE(find(owners, "t4")->contains("share"));

    // A task of the recipient's own stays theirs.
    put_ok(recipient_, "tasks/mine", task("mine", "My own"));
    EXPECT_EQ(ids(list(owner_, "tasks")), (Ids{"t1", "t3", "t4"}));

    // Revoked: the recipient's next list no longer holds the owner's records.
    ASSERT_EQ(call_as(owner_, Method::Delete, "/v1/shares/" + share_id).status, 200u);
    EXPECT_EQ(ids(list(recipient_, "tasks")), (Ids{"mine"}));
    // The share itself is gone from the recipient's side too, not just the records it showed.
    EXPECT_TRUE(call_as(recipient_, Method::Get, "/v1/shares").json().empty());
}

TEST_P(Sharing, AViewerReadsTheNoteAndItsFileRowsButEveryWriteIsRefused)
{
    put_ok(owner_, "notes/n1", note("n1", "Recipe"));
    put_ok(
        owner_, "noteFiles/f1",
        json::Value{{"id", "f1"}, {"noteId", "n1"}, {"attachmentId", "a1"}, {"createdAt", 1}, {"updatedAt", 1}}.dump());
    // A row of another note, f2 must stay out of the recipient's list: file rows follow a share by
    // their noteId.
    put_ok(owner_, "noteFiles/f2",
           json::Value{{"id", "f2"}, {"noteId", "other"}, {"attachmentId", "a2"}, {"createdAt", 1}, {"updatedAt", 1}}
               .dump());
    const std::string share_id = share("notes", "n1")["id"];
    // The role is changed while the invitation is still pending, and the accepted share must keep
    // it.
    set_role(share_id, "viewer");
    answer(share_id, "accept");
    EXPECT_EQ(ids(list(recipient_, "noteFiles")), (Ids{"f1"}));
    EXPECT_EQ(list(recipient_, "notes")[0]["share"]["role"], "viewer");

    Reply legacy = put(recipient_, "notes/n1", note("n1", "Ruined", 30));
    EXPECT_EQ(legacy.status, 403u);
    EXPECT_EQ(legacy.json()["error"]["message"], "You can view this shared record but not change it.");
    // The base of 10 equals the note's stored updatedAt, so an outdated base cannot be the reason
    // for the 403.
    Reply conditional = put(recipient_, "notes/n1", note("n1", "Ruined", 30), {{"x-base-updated-at", "10"}});
    EXPECT_EQ(conditional.status, 403u);
    Reply v2 =
        put(recipient_, "notes/n1", note("n1", "Ruined", 30), {{"x-zintra-sync", "v2"}, {"x-zintra-client", "c"}});
    // A sync v2 write is refused differently: status 200, with stale set and the record as the
    // owner has it, share fields included. The client gets the title "Recipe" back in place of its
    // "Ruined".
    ASSERT_EQ(v2.status, 200u) << v2.body;
    EXPECT_EQ(v2.json()["stale"], true);
    EXPECT_EQ(v2.json()["object"]["title"], "Recipe");
    EXPECT_EQ(v2.json()["object"]["share"]["id"], share_id);
    EXPECT_EQ(call_as(recipient_, Method::Delete, "/v1/workspace/noteFiles/f1").status, 403u);
    // f3 is a new row, but its noteId would add it to the shared note, so it is refused as well
    // and not kept as a row of the recipient's own.
    Reply joined = put(
        recipient_, "noteFiles/f3",
        json::Value{{"id", "f3"}, {"noteId", "n1"}, {"attachmentId", "a3"}, {"createdAt", 1}, {"updatedAt", 1}}.dump());
    EXPECT_EQ(joined.status, 403u);

    EXPECT_EQ(list(owner_, "notes")[0]["title"], "Recipe");
    EXPECT_EQ(ids(list(owner_, "noteFiles")), (Ids{"f1", "f2"}));

    // Made an editor again, the same write stands.
    set_role(share_id, "editor");
    put_ok(recipient_, "notes/n1", note("n1", "Better recipe", 40));
    EXPECT_EQ(list(owner_, "notes")[0]["title"], "Better recipe");
}

TEST_P(Sharing, AFolderShareReachesItsItemsAndTheRecordsTheyPlace)
{
    put_ok(owner_, "folders/p1",
           json::Value{{"id", "p1"}, {"name", "Trip"}, {"createdAt", 1}, {"updatedAt", 1}}.dump());
    put_ok(owner_, "tasks/t1", task("t1", "Buy tickets"));
    // t2 gets no folder item of its own; it must reach the recipient as a step of the filed t1.
    put_ok(owner_, "tasks/t2", task("t2", "Choose seats", "t1"));
    // In no folder, so it must not show up for the recipient.
    put_ok(owner_, "tasks/t9", task("t9", "Unfiled"));
    // A folder item places a record by section and itemId. Its own id repeats them after the
    // folder's: "fi:p1:task:t1" is task t1 in folder p1.
    put_ok(owner_, "folderItems/fi:p1:task:t1",
           json::Value{{"id", "fi:p1:task:t1"},
                       {"folderId", "p1"},
                       {"section", "task"},
                       {"itemId", "t1"},
                       {"createdAt", 1},
                       {"updatedAt", 1}}
               .dump());
    put_ok(owner_, "folderExpenses/e1",
           json::Value{{"id", "e1"},
                       {"title", "Hotel"},
                       {"amount", 120.5},
                       {"date", "2026-12-01"},
                       {"createdAt", 1},
                       {"updatedAt", 1}}
               .dump());
    // The section "expense" leads to the folderExpenses collection, so the share has to reach e1
    // there.
    put_ok(owner_, "folderItems/fi:p1:expense:e1",
           json::Value{{"id", "fi:p1:expense:e1"},
                       {"folderId", "p1"},
                       {"section", "expense"},
                       {"itemId", "e1"},
                       {"createdAt", 1},
                       {"updatedAt", 1}}
               .dump());
    answer(share("folders", "p1")["id"], "accept");
    EXPECT_EQ(ids(list(recipient_, "folders")), (Ids{"p1"}));
    EXPECT_EQ(ids(list(recipient_, "folderItems")), (Ids{"fi:p1:expense:e1", "fi:p1:task:t1"}));
    EXPECT_EQ(ids(list(recipient_, "tasks")), (Ids{"t1", "t2"}));
    EXPECT_EQ(ids(list(recipient_, "folderExpenses")), (Ids{"e1"}));

    // Leaving is the recipient's delete of the shared root; the owner keeps everything.
    ASSERT_EQ(call_as(recipient_, Method::Delete, "/v1/workspace/folders/p1").status, 200u);
    EXPECT_TRUE(list(recipient_, "tasks").empty());
    EXPECT_EQ(ids(list(owner_, "folders")), (Ids{"p1"}));
    // Leaving ends the share for both sides: the owner's list of shares is empty too, while the
    // folder stays.
    EXPECT_TRUE(call_as(owner_, Method::Get, "/v1/shares").json().empty());
}

TEST_P(Sharing, WhatAnEditorMadeAndThenPlacedInASharedFolderMovesToTheOwnersStoreInEitherOrder)
{
    put_ok(owner_, "folders/p1",
           json::Value{{"id", "p1"}, {"name", "Trip"}, {"createdAt", 1}, {"updatedAt", 1}}.dump());
    answer(share("folders", "p1")["id"], "accept");
    // Builds the folder item that places a record in p1, as its id and its body. The id is needed
    // twice, in the request path and inside the record.
    auto item = [](const std::string& section, const std::string& id) {
        const std::string item_id = "fi:p1:" + section + ":" + id;
        return std::pair{item_id, json::Value{{"id", item_id},
                                              {"folderId", "p1"},
                                              {"section", section},
                                              {"itemId", id},
                                              {"createdAt", 2},
                                              {"updatedAt", 2}}
                                      .dump()};
    };
    // The record first, as the program saves a new note and then files it; a task with its step.
    put_ok(recipient_, "notes/n1", note("n1", "Packing list"));
    put_ok(recipient_, "tasks/t1", task("t1", "Book the ferry"));
    put_ok(recipient_, "tasks/t2", task("t2", "Compare fares", "t1"));
    // Left out of the folder on purpose: filing t1 must move t1 and its step t2 and nothing else
    // of the editor's.
    put_ok(recipient_, "tasks/own", task("own", "Not filed"));
    for (const auto& [section, id] : {std::pair{"note", "n1"}, std::pair{"task", "t1"}}) {
        auto [item_id, body] = item(section, id);
        // At this point the record exists only in the editor's store; placing it in the shared
        // folder is what moves it to the owner's.
        put_ok(recipient_, "folderItems/" + item_id, body);
    }
    // The item first, then the record it names.
    {
        // No note n2 exists yet when this item is written. The note saved next must go to the
        // owner because the item already names it.
        auto [item_id, body] = item("note", "n2");
        put_ok(recipient_, "folderItems/" + item_id, body);
        put_ok(recipient_, "notes/n2", note("n2", "Ferry times"));
    }

    EXPECT_EQ(ids(list(owner_, "notes")), (Ids{"n1", "n2"}));
    EXPECT_EQ(ids(list(owner_, "tasks")), (Ids{"t1", "t2"}));
    EXPECT_EQ(ids(list(owner_, "folderItems")), (Ids{"fi:p1:note:n1", "fi:p1:note:n2", "fi:p1:task:t1"}));
    // The editor sees one copy of each, the shared one, and its edits land with the owner.
    json::Value notes = list(recipient_, "notes");
    // ids() keeps duplicates, so a copy left behind in the editor's own store would show here as a
    // second n1.
    EXPECT_EQ(ids(notes), (Ids{"n1", "n2"}));
    EXPECT_EQ((*find(notes, "n1"))["ownerId"], owner_.user_id);
    EXPECT_EQ(ids(list(recipient_, "tasks")), (Ids{"own", "t1", "t2"}));
    put_ok(recipient_, "notes/n1", note("n1", "Packing list, final", 30));
    // The list is a temporary that lives until the whole comparison is done, so the pointer find()
    // returns into it still holds.
    EXPECT_EQ((*find(list(owner_, "notes"), "n1"))["title"], "Packing list, final");
    EXPECT_EQ(ids(list(owner_, "tasks")), (Ids{"t1", "t2"})) << "the unfiled task stays the editor's";
}

TEST_P(Sharing, RefusalsNameTheirReason)
{
    put_ok(owner_, "tasks/t1", task("t1", "Mine"));
    struct Case {
        const char* what;
        json::Value body;
        unsigned status;
        const char* message;
    };
    // Each case departs in one value from a request that would succeed, task t1 offered to
    // recipient_, so the expected message can only come from that value.
    const Case cases[] = {
        {"no account",
         {{"collection", "tasks"}, {"objectId", "t1"}, {"recipientEmail", "nobody@example.org"}},
         404,
         "There is no Zintra account with that e-mail on this server."},
        {"not synced",
         {{"collection", "tasks"}, {"objectId", "t404"}, {"recipientEmail", recipient_.email}},
         404,
         "That task hasn't synced to the backend yet."},
        {"oneself",
         {{"collection", "tasks"}, {"objectId", "t1"}, {"recipientEmail", owner_.email}},
         400,
         "You cannot share something with yourself."},
        {"not shareable",
         {{"collection", "habits"}, {"objectId", "t1"}, {"recipientEmail", recipient_.email}},
         400,
         "Only tasks, notes and projects can be shared."},
    };
    for (const Case& c : cases) {
        Reply reply = call_as(owner_, Method::Post, "/v1/shares", c.body.dump());
        EXPECT_EQ(reply.status, c.status) << c.what << ": " << reply.body;
        EXPECT_EQ(reply.json()["error"]["message"], c.message) << c.what;
    }

    const std::string share_id = share("tasks", "t1")["id"];
    Account stranger = registered();
    // An account on neither side of the share gets 404, as if it did not exist. The recipient, who
    // knows of it, gets 403 with a reason.
    EXPECT_EQ(call_as(stranger, Method::Patch, "/v1/shares/" + share_id, R"({"role":"viewer"})").status, 404u);
    EXPECT_EQ(call_as(stranger, Method::Delete, "/v1/shares/" + share_id).status, 404u);
    Reply by_recipient = call_as(recipient_, Method::Patch, "/v1/shares/" + share_id, R"({"role":"viewer"})");
    EXPECT_EQ(by_recipient.status, 403u);
    EXPECT_EQ(by_recipient.json()["error"]["message"], "Only the owner can change who may edit this.");
    EXPECT_EQ(call_as(owner_, Method::Post, "/v1/shares/" + share_id + "/respond", R"({"action":"accept"})").status,
              403u);
    // Pending, the record is out of the recipient's reach: the write makes a task of their own.
    put_ok(recipient_, "tasks/t1", task("t1", "Theirs"));
    // Both accounts now have a t1. Ids are kept apart by owner, so the recipient's write leaves
    // the owner's title alone.
    EXPECT_EQ(list(owner_, "tasks")[0]["title"], "Mine");
}

// The recipient's sync v2 feed lists what its lists show: the shared records
// with their share fields, in its own sequence, so that the numbers its client
// compares (the feed's and its acknowledgements') follow every later change.
TEST_P(Sharing, ARecipientsChangesFeedListsTheSharedRecordsAndFollowsTheirChangesInItsOwnSequence)
{
    const std::vector<http::Header> v2 = {{"x-zintra-sync", "v2"}, {"x-zintra-client", "recipient-desk"}};
    put_ok(owner_, "tasks/t1", task("t1", "Move house"));
    put_ok(owner_, "tasks/t2", task("t2", "Pack books", "t1"));
    put_ok(owner_, "tasks/t3", task("t3", "Private errand"));
    // Written before the share exists, so the recipient's sequence already has a number of its own
    // when the shared records join it.
    ASSERT_EQ(put(recipient_, "tasks/mine", task("mine", "My own"), v2).status, 200u);
    const std::string share_id = share("tasks", "t1")["id"];
    answer(share_id, "accept");

    auto feed = [&](std::int64_t since, std::int64_t limit = 200) {
        Reply reply =
            call_as(recipient_, Method::Get,
                    "/v1/workspace/tasks/changes?since=" + std::to_string(since) + "&limit=" + std::to_string(limit),
                    std::nullopt, {{"x-zintra-client", "recipient-desk"}});
        EXPECT_EQ(reply.status, 200u) << reply.body;
        return reply.json();
    };
    // Read from 0 a page of one at a time, as a re-read after a share's reset does.
    std::map<std::string, json::Value> seen;
    std::int64_t cursor = 0;
    // The first page is asked for from 0 and each later one from the cursor the body has just
    // stored. With a limit of 1, the paging has to stop and resume between records.
    for (json::Value page = feed(0, 1);; page = feed(cursor, 1)) {
        for (const auto& change : page["changes"]) {
            // A change must be numbered above the cursor it was asked from, or a client would take
            // it for one it already has.
            EXPECT_GT(change["seq"].get<std::int64_t>(), cursor);
            // Keyed by objectId, so the count checked below is of different records: mine, t1 and
            // t2.
            seen[change["objectId"]] = change;
        }
        // A page that promises more without moving the cursor would be fetched again forever; this
        // ends the test instead.
        ASSERT_TRUE(!page["more"].get<bool>() || page["nextCursor"].get<std::int64_t>() > cursor) << page.dump();
        cursor = page["nextCursor"];
        if (!page["more"].get<bool>())
            break;
    }
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_TRUE(seen.contains("mine"));
    EXPECT_EQ(seen["t2"]["data"]["title"], "Pack books");
    EXPECT_EQ(seen["t2"]["data"]["share"]["id"], share_id);
    EXPECT_EQ(seen["t1"]["data"]["ownerId"], owner_.user_id);
    EXPECT_EQ(feed(0)["changes"].size(), 3u) << "one page holds them all as well";

    // The owner's edit of a shared record comes next; a private one never does.
    put_ok(owner_, "tasks/t2", task("t2", "Pack every book", "t1", 20));
    // Edited along with t2, so the single change expected below also shows that a private task
    // takes no place in the recipient's feed.
    put_ok(owner_, "tasks/t3", task("t3", "Private errand, later", {}, 20));
    json::Value next = feed(cursor);
    ASSERT_EQ(next["changes"].size(), 1u) << next.dump();
    EXPECT_EQ(next["changes"][0]["data"]["title"], "Pack every book");
    cursor = next["nextCursor"];

    // The recipient's own edit is acknowledged with a number of its sequence, and the
    // owner's edit after it takes a greater one: the client would apply it.
    Reply acked = put(recipient_, "tasks/t2", task("t2", "Pack the books by Friday", "t1", 30), v2);
    ASSERT_EQ(acked.status, 200u) << acked.body;
    const std::int64_t acked_seq = acked.json()["seq"];
    EXPECT_GT(acked_seq, cursor);
    json::Value echoed = feed(cursor);
    ASSERT_EQ(echoed["changes"].size(), 1u) << echoed.dump();
    // The acknowledgement and the feed give the same write the same number, which lets a client
    // recognise its own edit when it comes back.
    EXPECT_EQ(echoed["changes"][0]["seq"], acked_seq);
    cursor = echoed["nextCursor"];
    put_ok(owner_, "tasks/t2", task("t2", "Pack the books by Thursday", "t1", 40));
    json::Value later = feed(cursor);
    ASSERT_EQ(later["changes"].size(), 1u) << later.dump();
    // If the owner's edit were numbered in the owner's sequence, it could fall below acked_seq and
    // the client would pass over it as old.
    EXPECT_GT(later["changes"][0]["seq"].get<std::int64_t>(), acked_seq);
    EXPECT_EQ(later["changes"][0]["data"]["title"], "Pack the books by Thursday");
    cursor = later["nextCursor"];

    // The owner's delete reaches the feed as a delete.
    ASSERT_EQ(call_as(owner_, Method::Delete, "/v1/workspace/tasks/t2").status, 200u);
    json::Value gone = feed(cursor);
    ASSERT_EQ(gone["changes"].size(), 1u) << gone.dump();
    EXPECT_EQ(gone["changes"][0]["objectId"], "t2");
    EXPECT_EQ(gone["changes"][0]["deleted"], true);

    // Revoked, the share's records are no longer listed from 0 (the reset's re-read purges them).
    ASSERT_EQ(call_as(owner_, Method::Delete, "/v1/shares/" + share_id).status, 200u);
    json::Value after = feed(0);
    // Not even deletes are listed for t1 and t2: a read from 0 holds just what the recipient has
    // now.
    ASSERT_EQ(after["changes"].size(), 1u) << after.dump();
    EXPECT_EQ(after["changes"][0]["objectId"], "mine");
    // The owner's own feed holds only the owner's records, in the owner's sequence.
    Reply owners = call_as(owner_, Method::Get, "/v1/workspace/tasks/changes?since=0&limit=200");
    // Of t1, t2 and t3 the owner has deleted t2, which leaves two; the recipient's "mine" would
    // make a third.
    EXPECT_EQ(owners.json()["changes"].size(), 2u) << owners.body;
}

// Every test above runs once per store, with /0 at the end of its name for sqlite and /1 for
// postgresql.
INSTANTIATE_TEST_SUITE_P(Stores, Sharing, ::testing::ValuesIn(stores()));

}  // namespace
}  // namespace server_tests
