/*
 * Uploads, lists, reads and deletes files over the server's HTTP interface and checks both the
 * answers and the bytes left in the store. The fixture picks the store from the test parameter,
 * registers an owner, and offers helpers that upload as a given account and read the stored blobs
 * directly, past the server. The tests build on these: metadata and text detection first, then
 * sharing of equal content, size and quota limits, and at last who may read a file through a
 * shared note. Access follows a chain of a note, a noteFiles record naming the attachment, and an
 * accepted share, so those steps are made in that order.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "base64/base64.hpp"
#include "documents/document_files.hpp"
#include "fake_s3/fake_s3.hpp"
#include "server_fixture.hpp"

namespace server_tests {
namespace {

using http::Method;

// On SQLite and PostgreSQL with the files in a folder, and on SQLite with them in
// an S3-compatible bucket ("s3"): the same cases, the same answers.
class Attachments : public ServerTest {
protected:
    // Just the "s3" runs get the bucket's settings; the other two keep the file store the
    // configuration already has.
    void configure(server_main::Config& config) override
    {
        if (GetParam() == "s3")
            config.s3 = bucket_.settings();
    }
    void SetUp() override
    {
        // Chosen before the base class sets the server up, so that the reader is in place by the
        // first upload.
        documents::use_built_reader();
        ServerTest::SetUp();
        // The base SetUp may skip or fail, and a return from there does not end this one. Without
        // the check an account would be registered with a server that is not running.
        if (IsSkipped() || HasFatalFailure())
            return;
        owner_ = registered();
    }

    // Hands back the raw reply whatever its status, so tests of refusals can use it too.
    Reply upload(const Account& who, const std::string& name, const std::string& mime, const std::string& bytes)
    {
        return call_as(who, Method::Post, "/v1/attachments",
                       json::Value{{"fileName", name},
                                   {"mime", mime},
                                   {"dataBase64", base64::encode(bytes, base64::standard_padded)}}
                           .dump());
    }
    // For uploads that must succeed. The expectation does not stop the test, so a refused upload
    // yields an empty id and a recorded failure.
    std::string uploaded(const Account& who, const std::string& name, const std::string& mime, const std::string& bytes)
    {
        Reply reply = upload(who, name, mime, bytes);
        EXPECT_EQ(reply.status, 201u) << reply.body;
        return reply.json().value("id", "");
    }
    // The blobs at rest, as their store holds them.
    std::vector<std::string> stored_blobs() const
    {
        std::vector<std::string> stored;
        if (GetParam() == "s3") {
            for (const auto& [key, bytes] : bucket_.objects())
                stored.push_back(bytes);
            return stored;
        }
        // The folder need not exist before anything is stored, and walking a missing one would
        // throw. Its absence therefore counts as no blobs.
        if (std::filesystem::exists(folder_ / "blobs"))
            for (const auto& entry : std::filesystem::recursive_directory_iterator(folder_ / "blobs"))
                if (entry.is_regular_file()) {
                    // Binary mode, so the sealed bytes are read without any translation.
                    std::ifstream in(entry.path(), std::ios::binary);
                    stored.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
                }
        return stored;
    }
    std::size_t blob_files() const { return stored_blobs().size(); }
    // A failed assertion leaves this helper but not the calling test, which goes on with the
    // failure recorded.
    void put_ok(const Account& who, const std::string& path, const json::Value& record)
    {
        Reply reply = call_as(who, Method::Put, "/v1/workspace/" + path, record.dump());
        ASSERT_EQ(reply.status, 200u) << reply.body;
    }

    // Made for each run, though the server uses it in the "s3" runs alone.
    fake_s3::FakeS3 bucket_;
    Account owner_;
};

TEST_P(Attachments, AnUploadIsListedAndDownloadedAsItsBytesWithItsType)
{
    const std::string bytes = "# Shopping\n- bread\n";
    Reply made = upload(owner_, "list.md", "text/markdown", bytes);
    ASSERT_EQ(made.status, 201u) << made.body;
    json::Value meta = made.json();
    EXPECT_EQ(meta["kind"], "document");
    EXPECT_EQ(meta["mime"], "text/markdown");
    EXPECT_EQ(meta["fileName"], "list.md");
    // The size is that of the decoded file: this text has 19 bytes, while its base64 form has 28
    // characters.
    EXPECT_EQ(meta["sizeBytes"], bytes.size());
    EXPECT_EQ(meta["hasText"], true);
    ASSERT_TRUE(meta["createdAt"].is_string());
    EXPECT_TRUE(meta["createdAt"].get<std::string>().ends_with("Z"));

    // These bytes form no real picture, so the kind "image" must come from the declared type or
    // the name and not from the content.
    const std::string image(2000, '\x89');
    json::Value picture = upload(owner_, "p.png", "image/png", image).json();
    EXPECT_EQ(picture["kind"], "image");
    EXPECT_EQ(picture["hasText"], false);

    json::Value listed = call_as(owner_, Method::Get, "/v1/attachments").json();
    ASSERT_EQ(listed["attachments"].size(), 2u);
    // The complete record is compared, so the list describes the file exactly as the upload's
    // answer did, with the first upload first.
    EXPECT_EQ(listed["attachments"][0], meta);

    Reply read = call_as(owner_, Method::Get, "/v1/attachments/" + meta["id"].get<std::string>());
    EXPECT_EQ(read.status, 200u);
    EXPECT_EQ(read.body, bytes);
    EXPECT_EQ(read.content_type, "text/markdown");
    // A type that could not stand in a header goes out as plain bytes.
    std::string odd = uploaded(owner_, "odd.bin", "text/plain\r\nX-Evil: 1", "abc");
    // The line break in the stored type would end the header line and start another, so the type
    // is replaced as a whole instead of being cut.
    EXPECT_EQ(call_as(owner_, Method::Get, "/v1/attachments/" + odd).content_type, "application/octet-stream");
}

TEST_P(Attachments, ThePdfReaderRunsInItsOwnProcessAndFindsTheText)
{
    const auto pdf = folder_ / "page.pdf";
    documents::write_pdf(pdf, {{"Quarterly figures rose"}});
    std::ifstream in(pdf, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as the
    // declaration of a function.
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(upload(owner_, "report.pdf", "application/pdf", bytes).json()["hasText"], true);
    // A PDF that is not one is stored all the same, without text.
    EXPECT_EQ(upload(owner_, "broken.pdf", "application/pdf", "%PDF-1.4 nothing follows").json()["hasText"], false);
}

TEST_P(Attachments, SameContentIsStoredOnceAndGoesWithItsLastAttachment)
{
    const std::string bytes = "the same bytes";
    std::string first = uploaded(owner_, "a.txt", "text/plain", bytes);
    std::string second = uploaded(owner_, "b.txt", "text/plain", bytes);
    EXPECT_NE(first, second);
    // Two attachments with ids of their own, but one blob behind them.
    EXPECT_EQ(blob_files(), 1u);
    // The file at rest is sealed: its text is not there to read.
    for (const std::string& stored : stored_blobs())
        EXPECT_EQ(stored.find(bytes), std::string::npos);
    // Deleting the first must leave the blob, as the second still needs it. Once that goes as
    // well, the store must be empty.
    ASSERT_EQ(call_as(owner_, Method::Delete, "/v1/attachments/" + first).status, 200u);
    EXPECT_EQ(call_as(owner_, Method::Get, "/v1/attachments/" + second).body, bytes);
    ASSERT_EQ(call_as(owner_, Method::Delete, "/v1/attachments/" + second).status, 200u);
    EXPECT_EQ(blob_files(), 0u);
    EXPECT_EQ(call_as(owner_, Method::Get, "/v1/attachments/" + second).status, 404u);
}

TEST_P(Attachments, SizeAndQuotaAreEnforcedWithTheirStatuses)
{
    // One byte over the limit: 25 MiB is 26,214,400 bytes. As base64 it takes 34,952,536
    // characters, so the request body must be allowed to be well beyond 25 MiB for this message to
    // be reached.
    Reply big = upload(owner_, "big.bin", "application/octet-stream", std::string((25u << 20) + 1, 'x'));
    EXPECT_EQ(big.status, 413u);
    EXPECT_EQ(big.json()["error"]["message"], "A file can be at most 25 MiB.");
    // Other paths keep their own smaller limit.
    Reply record = call_as(owner_, Method::Put, "/v1/workspace/notes/n1", std::string(17u << 20, ' '));
    // 17 MiB would pass as an attachment but not here. A run of spaces is no JSON either, and the
    // answer is still about the size.
    EXPECT_EQ(record.status, 413u);
    Reply broken = call_as(owner_, Method::Post, "/v1/attachments",
                           R"({"fileName":"x","mime":"text/plain","dataBase64":"not base64!"})");
    EXPECT_EQ(broken.status, 400u);

    // The server is stopped before its configuration changes and started again to take up the new
    // quota.
    stop_server();
    config_.attachment_quota_mib = 1;
    start();
    uploaded(owner_, "half.bin", "application/octet-stream", std::string(600 << 10, 'a'));
    // Each file has 614,400 bytes, so one fits into 1 MiB (1,048,576) and two, at 1,228,800, do
    // not. The letters differ because equal content would be stored once.
    Reply over = upload(owner_, "more.bin", "application/octet-stream", std::string(600 << 10, 'b'));
    EXPECT_EQ(over.status, 507u);
    EXPECT_EQ(over.json()["error"]["message"],
              "Your storage on this server is full. Delete files you no longer need to make room.");
}

TEST_P(Attachments, AnotherUserReadsAFileOnlyThroughASharedNoteOfItsOwnerThatNamesIt)
{
    Account reader = registered();
    const std::string bytes = "private plans";
    const std::string id = uploaded(owner_, "plans.txt", "text/plain", bytes);
    auto read_as = [&](const Account& who) { return call_as(who, Method::Get, "/v1/attachments/" + id); };

    // The answer is 404 rather than 403, so it does not reveal that the id exists.
    Reply stranger = read_as(reader);
    EXPECT_EQ(stranger.status, 404u);
    EXPECT_EQ(stranger.json()["error"]["message"], "There is no such attachment.");
    EXPECT_EQ(call_as(reader, Method::Delete, "/v1/attachments/" + id).status, 404u);

    // A note of the reader's own naming the file gives no right to it.
    put_ok(reader, "notes/mine", {{"id", "mine"}, {"title", "Mine"}, {"createdAt", 1}, {"updatedAt", 1}});
    put_ok(reader, "noteFiles/r1",
           {{"id", "r1"}, {"noteId", "mine"}, {"attachmentId", id}, {"createdAt", 1}, {"updatedAt", 1}});
    EXPECT_EQ(read_as(reader).status, 404u);

    // The same two records as the reader made, now from the file's owner. They become the way in,
    // but not before the share below is accepted.
    put_ok(owner_, "notes/n1", {{"id", "n1"}, {"title", "Plans"}, {"createdAt", 1}, {"updatedAt", 1}});
    put_ok(owner_, "noteFiles/f1",
           {{"id", "f1"}, {"noteId", "n1"}, {"attachmentId", id}, {"createdAt", 1}, {"updatedAt", 1}});
    json::Value share =
        call_as(owner_, Method::Post, "/v1/shares",
                json::Value{{"collection", "notes"}, {"objectId", "n1"}, {"recipientEmail", reader.email}}.dump())
            .json();
    const std::string share_id = share["id"];
    EXPECT_EQ(read_as(reader).status, 404u) << "a pending share grants nothing";
    ASSERT_EQ(call_as(reader, Method::Post, "/v1/shares/" + share_id + "/respond", R"({"action":"accept"})").status,
              200u);
    Reply shared = read_as(reader);
    EXPECT_EQ(shared.status, 200u);
    EXPECT_EQ(shared.body, bytes);
    // Still the owner's: the reader neither lists nor deletes it.
    EXPECT_TRUE(call_as(reader, Method::Get, "/v1/attachments").json()["attachments"].empty());
    EXPECT_EQ(call_as(reader, Method::Delete, "/v1/attachments/" + id).status, 404u);

    // Withdrawing the share ends the access with the very next request, though the note and its
    // file record are still there.
    ASSERT_EQ(call_as(owner_, Method::Delete, "/v1/shares/" + share_id).status, 200u);
    EXPECT_EQ(read_as(reader).status, 404u);
}

TEST_P(Attachments, AnOwnersDeletedAccountTakesItsFilesAndSharesAndLeavesTheRecipientsListsWorking)
{
    Account reader = registered();
    const std::string id = uploaded(owner_, "plans.txt", "text/plain", "private plans");
    put_ok(owner_, "notes/n1", {{"id", "n1"}, {"title", "Plans"}, {"createdAt", 1}, {"updatedAt", 1}});
    put_ok(owner_, "noteFiles/f1",
           {{"id", "f1"}, {"noteId", "n1"}, {"attachmentId", id}, {"createdAt", 1}, {"updatedAt", 1}});
    json::Value share =
        call_as(owner_, Method::Post, "/v1/shares",
                json::Value{{"collection", "notes"}, {"objectId", "n1"}, {"recipientEmail", reader.email}}.dump())
            .json();
    ASSERT_EQ(call_as(reader, Method::Post, "/v1/shares/" + share["id"].get<std::string>() + "/respond",
                      R"({"action":"accept"})")
                  .status,
              200u);
    // A note of the reader's own, so that the list read afterwards shows that it still works and
    // that nothing but the shared note has gone.
    put_ok(reader, "notes/own", {{"id", "own"}, {"title", "Mine"}, {"createdAt", 1}, {"updatedAt", 1}});
    // Confirms that access and blob exist beforehand; otherwise the checks after the deletion
    // would prove nothing.
    ASSERT_EQ(call_as(reader, Method::Get, "/v1/attachments/" + id).status, 200u);
    ASSERT_EQ(blob_files(), 1u);

    ASSERT_EQ(
        call_as(owner_, Method::Post, "/v1/auth/delete-account", json::Value{{"password", owner_.password}}.dump())
            .status,
        200u);

    EXPECT_EQ(blob_files(), 0u) << "the deleted owner's file stays on disk";
    EXPECT_EQ(call_as(reader, Method::Get, "/v1/attachments/" + id).status, 404u);
    Reply notes = call_as(reader, Method::Get, "/v1/workspace/notes");
    ASSERT_EQ(notes.status, 200u) << notes.body;
    // One entry: the shared note has left the reader's list together with its owner, and the
    // reader's own remains.
    ASSERT_EQ(notes.json().size(), 1u) << notes.body;
    EXPECT_EQ(notes.json()[0]["id"], "own");
    Reply shares = call_as(reader, Method::Get, "/v1/shares");
    ASSERT_EQ(shares.status, 200u) << shares.body;
    EXPECT_TRUE(shares.json().empty()) << shares.body;
}

INSTANTIATE_TEST_SUITE_P(Stores, Attachments, ::testing::Values("sqlite", "postgresql", "s3"));

}  // namespace
}  // namespace server_tests
