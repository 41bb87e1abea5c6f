// Sharing against the fake backend: a shared note brings its attachment rows in
// step and reaches the other account with them; the share commands' requests.
#include <gtest/gtest.h>

#include "backend_commands/social_device.hpp"
#include "backend_workspace/collections.hpp"
#include "records/note.hpp"

namespace social_test {
namespace {

// Lists the ids of the noteFiles rows the session's account can see. They are sorted, so the
// comparisons do not depend on the order the server uses.
std::vector<std::string> row_ids(backend_auth::Session& session)
{
    auto rows = backend_workspace::fetch_workspace_collection<records::NoteFile>(session, "noteFiles");
    EXPECT_TRUE(rows) << rows.error();
    std::vector<std::string> ids;
    // A failed fetch has already been recorded by the EXPECT above; the empty fallback lets the
    // test carry on without reading a missing value.
    for (const auto& row : rows.value_or(std::vector<records::NoteFile>{}))
        ids.push_back(row.id);
    std::ranges::sort(ids);
    return ids;
}

class SharingTest : public SocialTest {
protected:
    void save_note(const std::string& id)
    {
        // Three blocks but two attachments: att-1 is named twice through the src link, att-2 once
        // through attachmentId. A correct rows step therefore makes two rows, not three.
        json::Value blocks = json::Value::array(
            {{{"id", "b1"}, {"type", "image"}, {"props", {{"src", "zintra-attachment://att-1"}}}},
             {{"id", "b2"}, {"type", "file"}, {"props", {{"attachmentId", "att-2"}, {"caption", "plan"}}}},
             {{"id", "b3"}, {"type", "image"}, {"props", {{"src", "zintra-attachment://att-1"}}}}});
        ada.ok(
            "note_save",
            {{"note",
              {{"id", id}, {"title", "Plans"}, {"body", ""}, {"createdAt", 1}, {"updatedAt", 2}, {"blocks", blocks}}}});
    }

    // Writes a row straight into Ada's collection on the server, bypassing the commands, to set up
    // what the rows step will find.
    void put_row(const std::string& note_id, const std::string& attachment_id)
    {
        // Must have the same form as the ids the share command gives its own rows, such as
        // nf:n-1:att-1, since the tests compare both kinds in one list.
        auto id = "nf:" + note_id + ":" + attachment_id;
        server.put_object(
            ada_id, "noteFiles", id,
            {{"id", id}, {"noteId", note_id}, {"attachmentId", attachment_id}, {"createdAt", 1}, {"updatedAt", 1}});
    }

    // Counts requests of any method on the collection or on a single row, so 0 means the rows step
    // did not run at all.
    std::size_t note_file_requests()
    {
        auto requests = server.requests();
        return std::ranges::count_if(requests,
                                     [](const auto& r) { return r.path.starts_with("/v1/workspace/noteFiles"); });
    }
};

// Follows one note through the whole exchange: Ada shares it, the rows are brought in step, Bob
// sees the invitation, accepts it, and only then can read the note and its rows.
TEST_F(SharingTest, ASharedNoteReachesTheRecipientWithItsAttachmentRows)
{
    save_note("n-1");
    put_row("n-1", "old");  // an attachment the note no longer shows
    put_row("n-2", "att-9");  // another note's row
    server.clear_requests();

    auto share =
        ada.ok("share_create", {{"collection", "notes"}, {"objectId", "n-1"}, {"recipientEmail", "bob@example.com"}});
    EXPECT_EQ(share["status"], "pending");
    EXPECT_EQ(share["recipient"]["email"], "bob@example.com");
    // front() is the first request of the command, so the share is posted before the rows are
    // touched.
    EXPECT_EQ(json::Value::parse(server.requests().front().body),
              (json::Value{{"collection", "notes"}, {"objectId", "n-1"}, {"recipientEmail", "bob@example.com"}}));
    EXPECT_EQ(server.count("POST", "/v1/shares"), 1u);
    // Starting from "old" and n-2's att-9, the step adds att-1 and att-2, removes "old" because no
    // block shows it, and leaves the row of n-2 alone.
    EXPECT_EQ(row_ids(ada.session()), (std::vector<std::string>{"nf:n-1:att-1", "nf:n-1:att-2", "nf:n-2:att-9"}));

    // Until the recipient accepts, nothing of the note is theirs to list.
    EXPECT_TRUE(row_ids(bob.session()).empty());
    // A null collection sets no filter. The pending share is already listed for Bob, though the
    // note is not yet readable.
    auto invitations = bob.ok("shares_list", {{"collection", nullptr}});
    ASSERT_EQ(invitations.size(), 1u);
    auto share_id = invitations[0]["id"].get<std::string>();
    EXPECT_EQ(bob.ok("share_respond", {{"shareId", share_id}, {"action", "accept"}})["status"], "accepted");

    // Ada has three rows, but Bob gets just the two of the shared note; n-2 stays hers.
    EXPECT_EQ(row_ids(bob.session()), (std::vector<std::string>{"nf:n-1:att-1", "nf:n-1:att-2"}));
    auto notes = backend_workspace::fetch_workspace_collection<records::Note>(bob.session(), "notes");
    ASSERT_TRUE(notes) << notes.error();
    ASSERT_EQ(notes->size(), 1u);
    EXPECT_EQ(notes->front().id, "n-1");
    EXPECT_EQ(bob.ok("shares_list", {{"collection", "notes"}}).size(), 1u);
    EXPECT_TRUE(bob.ok("shares_list", {{"collection", "tasks"}}).empty());
}

// The share itself succeeds in each case; only the rows step is skipped.
TEST_F(SharingTest, TheRowsStepRunsOnlyForNotesWithPlainIds)
{
    // The note exists, so the first two cases are skipped for their collection name alone.
    save_note("n-1");
    // The collection must be exactly "notes", in lower case and plural. "a/b" and "" are not plain
    // ids, and "missing" is plain but no such note was saved.
    for (const auto& [collection, object_id] : std::vector<std::pair<std::string, std::string>>{
             {"Notes", "n-1"}, {"note", "n-1"}, {"notes", "a/b"}, {"notes", ""}, {"notes", "missing"}}) {
        server.clear_requests();
        ada.ok("share_create",
               {{"collection", collection}, {"objectId", object_id}, {"recipientEmail", "bob@example.com"}});
        EXPECT_EQ(note_file_requests(), 0u) << collection << " " << object_id;
    }
}

// Keeping the rows in step is a side task: its failure goes to stderr and must not turn a share
// that was made into an error.
TEST_F(SharingTest, AFailedRowsListingIsLoggedAndTheShareStillAnswered)
{
    save_note("n-1");
    server.clear_requests();
    server.fail_next("/v1/workspace/noteFiles", 500, 1, "db down");
    // Capture starts just before the command and ends before the checks, so the log holds this
    // command's output alone.
    testing::internal::CaptureStderr();
    auto share =
        ada.ok("share_create", {{"collection", "notes"}, {"objectId", "n-1"}, {"recipientEmail", "bob@example.com"}});
    auto log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(share["status"], "pending");
    EXPECT_NE(log.find("note file rows: list failed, leaving rows untouched: Backend request failed with status 500 "
                       "Internal Server Error: db down"),
              std::string::npos)
        << log;
    // The failed listing is the only request. Without knowing which rows exist, the step neither
    // writes nor deletes.
    EXPECT_EQ(note_file_requests(), 1u);
}

// The rows step comes after a readable share answer. An empty 204 fails the JSON parse, and the
// command ends there.
TEST_F(SharingTest, AShareAnswerThatIsNotJsonFailsWithoutTheRowsStep)
{
    save_note("n-1");
    server.route("POST", "/v1/shares", [](const auto&, const auto&) {
        return fake_backend::Reply{204, "", "application/json"};
    });
    server.clear_requests();
    auto reply = ada.invoke("share_create", {{"collection", "notes"}, {"objectId", "n-1"}, {"recipientEmail", "x"}});
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error(), "error decoding response body");
    EXPECT_EQ(note_file_requests(), 0u);
}

TEST_F(SharingTest, RolesChangeAndSharesAreWithdrawn)
{
    auto share =
        ada.ok("share_create", {{"collection", "tasks"}, {"objectId", "t-1"}, {"recipientEmail", "bob@example.com"}});
    auto share_id = share["id"].get<std::string>();
    EXPECT_EQ(ada.ok("share_role_set", {{"shareId", share_id}, {"role", "viewer"}})["role"], "viewer");
    // The share id travels in the path, so the body holds the role and nothing else.
    EXPECT_EQ(server.requests().back().body, R"({"role":"viewer"})");
    // Bob is the recipient: he may not change his role, yet below he may remove the share.
    auto refused = bob.invoke("share_role_set", {{"shareId", share_id}, {"role", "editor"}});
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().find("status 403 Forbidden"), std::string::npos);
    EXPECT_EQ(bob.ok("share_remove", {{"shareId", share_id}}), json::Value(nullptr));
    // A removed share stays in the owner's list, marked as revoked.
    EXPECT_EQ(ada.ok("shares_list")[0]["status"], "revoked");
    server.clear_requests();
    ada.ok("shares_list", {{"collection", "a b"}});
    EXPECT_EQ(only_request().target, "/v1/shares?collection=a%20b");
    server.clear_requests();
    // An empty string is a filter like any other and is sent, unlike the null used earlier, which
    // means no filter.
    ada.ok("shares_list", {{"collection", ""}});
    EXPECT_EQ(only_request().target, "/v1/shares?collection=");
}

}  // namespace
}  // namespace social_test
