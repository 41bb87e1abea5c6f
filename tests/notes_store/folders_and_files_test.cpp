// Notebooks offline and synced, and the server's attachment rows of a note.
#include "note_files/rows.hpp"
#include "notes_device.hpp"

#include <gtest/gtest.h>

namespace {

using notes_test::NotesDevice;

// Leaves out parentId and color, which the tests add where they matter. The updatedAt given here
// decides the place in the list, newest first.
json::Value folder(const std::string& id, std::int64_t updated_at)
{
    return {{"id", id}, {"name", "Folder " + id}, {"createdAt", 1}, {"updatedAt", updated_at}};
}

// Signed out, a save or delete answers with an error although the local change has been made, so
// the lists are what prove the effect. The nested folder's null color is left out of the listed
// record.
TEST(NoteFolders, OfflineTheyAreKeptAndDeletedLocally)
{
    NotesDevice device;
    EXPECT_EQ(device.invoke("note_folder_save", {{"folder", folder("a", 10)}}).error(), "Sign in to cloud sync first");
    auto nested = folder("b", 20);
    nested["parentId"] = "a";
    nested["color"] = nullptr;
    EXPECT_FALSE(device.invoke("note_folder_save", {{"folder", nested}}));
    auto listed = device.ok("note_folders_list");
    EXPECT_EQ(listed, json::Value::parse(R"([{"id":"b","name":"Folder b","parentId":"a","createdAt":1,"updatedAt":20},
        {"id":"a","name":"Folder a","createdAt":1,"updatedAt":10}])"));
    EXPECT_FALSE(device.invoke("note_folder_delete", {{"id", "a"}}));
    EXPECT_EQ(device.ids("note_folders_list"), std::vector<std::string>{"b"}) << "a child keeps its parent id";
    auto bad = folder("c", 1);
    // Stamps are whole numbers, so a fractional createdAt makes the folder argument unreadable.
    bad["createdAt"] = 1.5;
    EXPECT_FALSE(device.invoke("note_folder_save", {{"folder", bad}}));
}

TEST(NoteFolders, TheyReachTheOtherDeviceInBothModes)
{
    for (bool v2 : {false, true}) {
        fake_backend::FakeBackend server;
        auto user = server.add_account("ada@example.com", "secret-password");
        NotesDevice laptop(server, user);
        NotesDevice desktop(server, user);
        laptop.sync_v2(v2);
        desktop.sync_v2(v2);
        auto saved = laptop.ok("note_folder_save", {{"folder", folder("f", 10)}});
        // A sync v2 push of a notebook leaves it marked for the next push, and its reply says so.
        EXPECT_EQ(saved["status"], v2 ? "savedLocally" : "synced");
        EXPECT_EQ(desktop.ids("note_folders_list"), std::vector<std::string>{"f"});
        // In both modes a successful delete answers null, and the desktop's next list no longer
        // shows the folder.
        EXPECT_EQ(laptop.ok("note_folder_delete", {{"id", "f"}}), nullptr);
        EXPECT_EQ(desktop.ids("note_folders_list"), std::vector<std::string>{}) << (v2 ? "v2" : "legacy");
    }
}

// A delete that the server refused in legacy mode must not be lost when sync v2 is turned on
// before it is retried. The save comes first so that the server holds an object to delete.
TEST(QueuedDeletes, FollowASwitchOfSyncMode)
{
    for (const char* command : {"note_delete", "note_folder_delete"}) {
        fake_backend::FakeBackend server;
        auto user = server.add_account("ada@example.com", "secret-password");
        NotesDevice device(server, user);
        const bool notes = std::string_view(command) == "note_delete";
        const std::string collection = notes ? "notes" : "note_folders";
        if (notes)
            EXPECT_EQ(device.save(notes_test::note("x", "text", 10))["status"], "synced");
        else
            EXPECT_EQ(device.ok("note_folder_save", {{"folder", folder("x", 10)}})["status"], "synced");
        // Fails the legacy DELETE of this one object, so the command reports an error, the
        // server's object stays live and the delete waits on the device.
        server.fail_next("/v1/workspace/" + collection + "/x", 503);
        EXPECT_FALSE(device.invoke(command, {{"id", "x"}}));
        EXPECT_FALSE(server.object(user, collection, "x")->deleted);

        device.sync_v2(true);
        // No delete is issued again here: listing the collection is enough to send the waiting one
        // in the new mode, and nothing is left marked for a push afterwards.
        device.ok(notes ? "notes_list" : "note_folders_list");
        EXPECT_TRUE(server.object(user, collection, "x")->deleted) << command;
        EXPECT_TRUE(device.dirty(collection).empty());
    }
}

// Given the attachments a note refers to now, the sync writes rows that are missing, deletes rows
// no longer referenced and leaves matching ones alone. For n1 with ok-1 and keep, that is one PUT
// for ok-1, none for keep and one DELETE for old.
TEST(NoteFileRows, FollowTheAttachmentsANoteReferences)
{
    fake_backend::FakeBackend server;
    auto user = server.add_account("ada@example.com", "secret-password");
    NotesDevice device(server, user);
    auto row = [](const std::string& id, const std::string& note, const std::string& attachment) {
        return json::Value{{"id", id}, {"noteId", note}, {"attachmentId", attachment}};
    };
    server.put_object(user, "noteFiles", "nf:n1:keep", row("nf:n1:keep", "n1", "keep"));
    // This row names a wanted attachment under an id that is not of the form nf:note:attachment.
    // It does not stand in for nf:n1:ok-1, which is still written, and it is not deleted either.
    server.put_object(user, "noteFiles", "odd-shape", row("odd-shape", "n1", "ok-1"));
    server.put_object(user, "noteFiles", "nf:n1:old", row("nf:n1:old", "n1", "old"));
    server.put_object(user, "noteFiles", "nf:n2:old", row("nf:n2:old", "n2", "old"));
    server.clear_requests();

    // The empty id and the ids with a space or a slash are mixed in to show that they neither fail
    // the call nor keep ok-1 from being written.
    EXPECT_EQ(device.ok("note_files_sync", {{"noteId", "n1"}, {"attachmentIds", {"ok-1", "", "a b", "x/y", "keep"}}}),
              nullptr);
    EXPECT_EQ(server.count("PUT", "/v1/workspace/noteFiles/nf:n1:ok-1"), 1u);
    EXPECT_EQ(server.count("PUT", "/v1/workspace/noteFiles/nf:n1:keep"), 0u);
    EXPECT_EQ(server.count("DELETE", "/v1/workspace/noteFiles/nf:n1:old"), 1u);
    EXPECT_FALSE(server.object(user, "noteFiles", "nf:n2:old")->deleted) << "rows of other notes stay";
    EXPECT_FALSE(server.object(user, "noteFiles", "odd-shape")->deleted);
    auto made = server.object(user, "noteFiles", "nf:n1:ok-1")->data;
    // Both times of a new row are the same value, so a clock read separately for each could break
    // this.
    EXPECT_EQ(made["createdAt"], made["updatedAt"]);
    EXPECT_EQ(made["noteId"], "n1");

    server.clear_requests();
    // A note id that is empty or holds a space, slash, colon or non-ASCII letter ends the sync
    // before any request, still with a null answer. The colon also separates the parts of a row id
    // such as nf:n1:keep.
    for (const char* bad_note : {"", "a b", "a/b", "a:b", "caf\u00e9"})
        EXPECT_EQ(device.ok("note_files_sync", {{"noteId", bad_note}, {"attachmentIds", json::Value::array()}}),
                  nullptr);
    EXPECT_TRUE(server.requests().empty());

    // Failure to list the rows is reported on stderr and not to the caller, so the command answers
    // null here too. Capture starts after the device is built, which keeps its setup out of the
    // compared text.
    NotesDevice signed_out;
    testing::internal::CaptureStderr();
    EXPECT_EQ(signed_out.ok("note_files_sync", {{"noteId", "n1"}, {"attachmentIds", json::Value::array()}}), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "note file rows: list failed, leaving rows untouched: Sign in to cloud sync first\n");
}

// Object members are visited in key order, so under-a precedes under-b although b is written
// first. A bare prefix, an empty id, an upper-case scheme and a numeric id yield nothing. Arrays
// within arrays are searched, and an id found twice is listed twice, as deep is.
TEST(NoteFileRows, AttachmentIdsAreFoundAtAnyDepthInKeyOrder)
{
    auto blocks = json::Value::parse(R"([
        {"type":"image","props":{"src":"zintra-attachment://img-1"}},
        {"props":{"b":{"src":"zintra-attachment://under-b"},"a":{"attachmentId":"under-a"}}},
        {"src":"zintra-attachment://","attachmentId":""},
        {"src":"ZINTRA-ATTACHMENT://upper","attachmentId":7},
        {"children":[[{"src":"zintra-attachment://deep","attachmentId":"deep"}]]}])");
    std::vector<std::string> ids;
    note_files::collect_attachment_ids(blocks, ids);
    EXPECT_EQ(ids, (std::vector<std::string>{"img-1", "under-a", "under-b", "deep", "deep"}));
}

}  // namespace
