/*
 * Drives a running server over HTTP through its workspace routes and checks what a client sees:
 * records put, listed, deleted, imported, refused and read back through the change feed. The
 * fixture registers an account before the test body, and its helpers send their requests as that
 * account. Writes are judged by two numbers: the updatedAt stamp decides which write wins, and the
 * server's sequence number orders the change feed. The sequence numbers written out in the feed
 * tests count the test's own writes from 1, so a write added to one of them shifts its cursors.
 * The whole suite is repeated for each store named at the end.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "clock/now_millis.hpp"
#include "server_fixture.hpp"

namespace server_tests {
namespace {

using http::Method;

class Workspace : public ServerTest {
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        // A skip or a fatal failure inside the base SetUp returns from that function but not from
        // this one. Without the check, registering would go on against a server that may not have
        // started.
        if (IsSkipped() || HasFatalFailure())
            return;
        account_ = registered();
    }

    // A note with just the fields these tests need. createdAt stays at 1, so updated_at is the one
    // stamp that decides between two versions; body is left out and filled in by the server.
    static std::string note(const std::string& id, const std::string& title, std::int64_t updated_at)
    {
        return json::Value{{"id", id}, {"title", title}, {"createdAt", 1}, {"updatedAt", updated_at}}.dump();
    }

    // The path goes into the URL as it stands, so a caller with special characters in an id must
    // percent-encode them. The status is left to the caller to check.
    Reply put(const std::string& path, const std::string& body, std::vector<http::Header> headers = {})
    {
        return call_as(account_, Method::Put, "/v1/workspace/" + path, body, std::move(headers));
    }
    // The sync header asks for the v2 answer, with its seq, stale flag and standing object. The
    // client name tells the server whose clock the record's stamp came from.
    Reply v2_put(const std::string& path, const std::string& body, const std::string& client)
    {
        return put(path, body, {{"x-zintra-sync", "v2"}, {"x-zintra-client", client}});
    }
    // Parses whatever comes back without checking the status. It is an array of records for most
    // collections, but a single object for finance.
    json::Value list(const std::string& collection)
    {
        return call_as(account_, Method::Get, "/v1/workspace/" + collection).json();
    }
    // Reads one page of the feed after the cursor `since`. A wrong status is reported but does not
    // stop the test, and a refusal's body is returned like a page, so callers expecting 400 or 410
    // can ignore the result.
    json::Value changes(const std::string& collection, std::int64_t since, int limit, unsigned expected = 200)
    {
        Reply reply = call_as(account_, Method::Get,
                              "/v1/workspace/" + collection + "/changes?since=" + std::to_string(since) +
                                  "&limit=" + std::to_string(limit));
        EXPECT_EQ(reply.status, expected) << reply.body;
        return reply.json();
    }

    Account account_;
};

TEST_P(Workspace, APutRecordIsListedInTheReadersCanonicalForm)
{
    // Keys out of order, a default left out and a share field the server must not keep.
    Reply stored = put("notes/n1", R"({"updatedAt":5,"title":"Plan","createdAt":1,"id":"n1","ownerId":"someone"})");
    ASSERT_EQ(stored.status, 200u) << stored.body;
    json::Value notes = list("notes");
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0]["title"], "Plan");
    EXPECT_EQ(notes[0]["body"], "");
    EXPECT_FALSE(notes[0].contains("ownerId"));
    // The raw text is compared because key order is the point here. The id leads although the
    // record also has a body, which would come first in alphabetical order; the nine characters
    // end with the n of n1.
    EXPECT_EQ(call_as(account_, Method::Get, "/v1/workspace/notes").body.substr(0, 9), R"([{"id":"n)");
}

TEST_P(Workspace, ARecordTheClientsReaderRefusesIsRefusedWithItsText)
{
    struct Case {
        std::string path;
        std::string body;
        unsigned status;
        std::string code;
    };
    // Well formed, but nested deeper than the client's reader goes.
    const std::string deep = std::string(200, '[') + std::string(200, ']') + "}";
    // Each row breaks one rule: a missing title, an id that differs from the path's, too deep a
    // nesting, an unknown collection, an overlong id. The long id is the same in path and body, so
    // its refusal cannot come from a mismatch.
    const std::vector<Case> cases = {
        {"notes/n1", R"({"id":"n1","createdAt":1,"updatedAt":2})", 400, "invalid_record"},
        {"notes/n1", note("other", "x", 2), 400, "invalid_record"},
        {"notes/n1", R"({"id":"n1","title":"x","createdAt":1,"updatedAt":2,"blocks":)" + deep, 400, "invalid_record"},
        {"recipes/r1", R"({"id":"r1"})", 404, "unknown_collection"},
        {"notes/" + std::string(513, 'a'), note(std::string(513, 'a'), "x", 2), 400, "invalid_id"},
    };
    for (const Case& c : cases) {
        Reply reply = put(c.path, c.body);
        EXPECT_EQ(reply.status, c.status) << c.body.substr(0, 80);
        EXPECT_EQ(reply.json()["error"]["code"], c.code) << reply.body;
    }
    // The message must name the missing field, not merely say that the record is invalid.
    EXPECT_NE(put("notes/n1", R"({"id":"n1","createdAt":1,"updatedAt":2})")
                  .json()["error"]["message"]
                  .get<std::string>()
                  .find("title"),
              std::string::npos);
    // This takes the nested record by its index, so a row inserted above it in the table would
    // make this check send another body.
    EXPECT_NE(put("notes/n1", cases[2].body).json()["error"]["message"].get<std::string>().find("recursion limit"),
              std::string::npos);
    // None of the refused puts may have left a record behind.
    EXPECT_TRUE(list("notes").empty());
}

TEST_P(Workspace, BodiesAreTakenUpToTheirPathsLimitAndRefused413Beyond)
{
    // Some 2 MB of tasks in one import, as a workspace with long descriptions sends.
    json::Value objects = json::Value::array();
    // 2000 descriptions of 1000 characters make 2,000,000 bytes before any key or id is counted,
    // which is why the size check below holds.
    for (int n = 0; n < 2000; ++n) {
        const std::string id = "t" + std::to_string(n);
        objects.push_back({{"objectId", id},
                           {"data",
                            {{"id", id},
                             {"title", "a task"},
                             {"description", std::string(1000, 'x')},
                             {"createdAt", 1},
                             {"updatedAt", 2}}}});
    }
    const std::string import = json::Value{{"objects", objects}}.dump();
    ASSERT_GT(import.size(), 2'000'000u);
    Reply imported = call_as(account_, Method::Post, "/v1/workspace/tasks/import", import);
    ASSERT_EQ(imported.status, 200u) << imported.body.substr(0, 200);
    EXPECT_EQ(imported.json()["imported"].size(), 2000u);

    // The title alone is 17 * 1,048,576 = 17,825,792 bytes. The refusal must arrive as a readable
    // answer with its code, not as a dropped connection.
    Reply beyond = put("tasks/big", note("big", std::string(17u << 20, 'x'), 2));
    EXPECT_EQ(beyond.status, 413u);
    EXPECT_EQ(beyond.json()["error"]["code"], "body_too_large");
}

TEST_P(Workspace, PercentEncodedIdsArriveAsOneSegment)
{
    // %2F is a slash and %3F a question mark. Decoding before the path is split would turn this
    // into a segment a, a segment b and a query c.
    ASSERT_EQ(put("notes/a%2Fb%3Fc", note("a/b?c", "odd id", 2)).status, 200u);
    EXPECT_EQ(list("notes")[0]["id"], "a/b?c");
    EXPECT_EQ(call_as(account_, Method::Delete, "/v1/workspace/notes/a%2Fb%3Fc").status, 200u);
    EXPECT_TRUE(list("notes").empty());
}

TEST_P(Workspace, ADeleteLeavesATombstoneThatAnOlderQueuedCreateCannotPass)
{
    // One minute in the past, so the queued create is clearly older than the delete that follows,
    // once the laptop's clock is known to be right.
    const std::int64_t before = clock_time::now_millis() - 60'000;
    const std::vector<http::Header> laptop{{"x-zintra-client", "laptop"}};
    // The laptop saved while online, which tells the server how its clock runs.
    ASSERT_EQ(put("notes/n8", note("n8", "online", clock_time::now_millis()), laptop).status, 200u);
    // An id never seen is deleted too: the laptop's create queued offline must not bring it back.
    Reply unknown = call_as(account_, Method::Delete, "/v1/workspace/notes/n9");
    ASSERT_EQ(unknown.status, 200u);
    // The delete of an unknown id still takes a sequence number, so other devices can learn of it
    // through the feed.
    EXPECT_TRUE(unknown.json()["seq"].is_number());
    EXPECT_EQ(put("notes/n9", note("n9", "queued offline", before), laptop).status, 200u);
    // The losing put was answered 200 all the same, so only the list shows that it had no effect:
    // n8 is there and n9 is not.
    ASSERT_EQ(list("notes").size(), 1u);
    // An edit made after the delete brings it back.
    EXPECT_EQ(put("notes/n9", note("n9", "restored", clock_time::now_millis() + 1000), laptop).status, 200u);
    EXPECT_EQ(list("notes").size(), 2u);
    // Deleting twice answers the same tombstone.
    auto first = call_as(account_, Method::Delete, "/v1/workspace/notes/n9").json()["seq"];
    EXPECT_EQ(call_as(account_, Method::Delete, "/v1/workspace/notes/n9").json()["seq"], first);
}

TEST_P(Workspace, TheConditionalNotePutAnswers409WithTheServersNote)
{
    ASSERT_EQ(put("notes/n1", note("n1", "first", 100)).status, 200u);
    // The server's copy stands at 100, so a base of 90 conflicts although the note itself carries
    // the later stamp 150. The base decides, not updatedAt.
    Reply conflict = put("notes/n1", note("n1", "mine", 150), {{"x-base-updated-at", "90"}});
    ASSERT_EQ(conflict.status, 409u);
    EXPECT_EQ(conflict.json()["error"]["details"]["title"], "first");
    // A base later than the server's copy is a conflict too: "greater" would miss a skewed write.
    EXPECT_EQ(put("notes/n1", note("n1", "mine", 150), {{"x-base-updated-at", "120"}}).status, 409u);
    EXPECT_EQ(put("notes/n1", note("n1", "mine", 150), {{"x-base-updated-at", "100"}}).status, 200u);
    EXPECT_EQ(list("notes")[0]["title"], "mine");
    // A base that is not a number is refused. Taking it as absent would turn a conditional write
    // into an unconditional one.
    EXPECT_EQ(put("notes/n1", note("n1", "mine", 150), {{"x-base-updated-at", "soon"}}).status, 400u);
}

TEST_P(Workspace, FinanceIsOneDocumentThatReadsAsEmptyUntilWritten)
{
    EXPECT_EQ(call_as(account_, Method::Get, "/v1/workspace/finance").body, "{}");
    // The second put is evaluated only when the assertion fails, to show the server's answer. On
    // success it does not run, so the stored document stays as written.
    ASSERT_EQ(put("finance/root", R"({"accounts":[],"settings":{}})").status, 200u) << put("finance/root", "{}").body;
    json::Value document = list("finance");
    EXPECT_TRUE(document.is_object());
    // The put sent no transactions; the stored document gets the parts that were left out.
    EXPECT_TRUE(document.contains("transactions"));
}

// The document comes with its stamp; a write that sends the stamp it started
// from is refused with the newer document once another write came between.
// A write without one (an older client) replaces the document as before.
TEST_P(Workspace, AFinanceWriteFromAnOlderCopyIsAnsweredWithTheNewerDocument)
{
    // The extra braces make budgets an array holding one object, which the checks read as
    // budgets[0].
    auto document = [](const std::string& budget) {
        return json::Value{{"budgets", {{{"name", budget}, {"budget", 1}}}}}.dump();
    };
    // A missing header gives -1, which equals none of the stamps expected below, so it fails the
    // comparison with 0 instead of passing for an unwritten document.
    auto stamp_of = [](const Reply& reply) { return std::stoll(reply.header("x-updated-at").value_or("-1")); };
    Reply none = call_as(account_, Method::Get, "/v1/workspace/finance");
    // Stamp 0 stands for a document not yet written, and the first write sends it back as its
    // base.
    EXPECT_EQ(stamp_of(none), 0);
    Reply first = put("finance/root", document("first"), {{"x-base-updated-at", "0"}});
    ASSERT_EQ(first.status, 200u) << first.body;
    Reply read = call_as(account_, Method::Get, "/v1/workspace/finance");
    const std::int64_t base = stamp_of(read);
    EXPECT_EQ(base, stamp_of(first));
    EXPECT_EQ(read.json()["budgets"][0]["name"], "first");

    Reply laptop = put("finance/root", document("laptop"), {{"x-base-updated-at", std::to_string(base)}});
    ASSERT_EQ(laptop.status, 200u) << laptop.body;
    // The stamp has to rise with the write; were it unchanged, the desktop's old base below would
    // still match and overwrite the laptop's document.
    EXPECT_GT(stamp_of(laptop), base);
    Reply desktop = put("finance/root", document("desktop"), {{"x-base-updated-at", std::to_string(base)}});
    ASSERT_EQ(desktop.status, 409u) << desktop.body;
    EXPECT_EQ(desktop.json()["error"]["details"]["budgets"][0]["name"], "laptop");
    // The refusal carries the stamp of the document it returns, so the desktop can retry from it
    // without another read, as it does below.
    EXPECT_EQ(stamp_of(desktop), stamp_of(laptop));
    EXPECT_EQ(list("finance")["budgets"][0]["name"], "laptop");

    EXPECT_EQ(put("finance/root", document("desktop"), {{"x-base-updated-at", "0"}}).status, 409u)
        << "a write made before the first document was stored";
    Reply again = put("finance/root", document("desktop"), {{"x-base-updated-at", std::to_string(stamp_of(desktop))}});
    EXPECT_EQ(again.status, 200u) << again.body;
    // No base header at all, so nothing is compared and the document is replaced.
    EXPECT_EQ(put("finance/root", document("old client")).status, 200u);
    EXPECT_EQ(list("finance")["budgets"][0]["name"], "old client");
}

TEST_P(Workspace, AnImportJudgesEachObjectAndNamesWhatItSkipped)
{
    // Stamped a minute ahead of now, far past the import's stamp of 10, so the import of the same
    // id has to lose.
    ASSERT_EQ(put("notes/kept", note("kept", "newer on the server", clock_time::now_millis() + 60'000)).status, 200u);
    json::Value body = {{"objects",
                         {{{"objectId", "fresh"}, {"data", json::Value::parse(note("fresh", "imported", 10))}},
                          {{"objectId", "bad"}, {"data", {{"id", "bad"}}}},
                          {{"objectId", "kept"}, {"data", json::Value::parse(note("kept", "older import", 10))}}}}};
    Reply reply =
        call_as(account_, Method::Post, "/v1/workspace/notes/import", body.dump(), {{"x-zintra-client", "importer"}});
    ASSERT_EQ(reply.status, 200u) << reply.body;
    EXPECT_EQ(reply.json()["imported"], json::Value::array({"fresh"}));
    // One bad object does not fail the import. The skipped ones are expected in the order they
    // were sent, the invalid record before the outdated one.
    ASSERT_EQ(reply.json()["skipped"].size(), 2u);
    EXPECT_EQ(reply.json()["skipped"][0]["objectId"], "bad");
    EXPECT_EQ(reply.json()["skipped"][1]["objectId"], "kept");
}

TEST_P(Workspace, RecordsAreSealedAtRest)
{
    if (GetParam() != "sqlite")
        GTEST_SKIP() << "the file is read directly";
    ASSERT_EQ(put("notes/n1", note("n1", "a secret plan for Tuesday", 2)).status, 200u);
    stop_server();
    std::string bytes;
    // SQLite may keep recent pages in the write-ahead log before they reach the main file, so both
    // are searched. A file that does not exist adds no bytes.
    for (const char* name : {"zintra-server.sqlite3", "zintra-server.sqlite3-wal"}) {
        std::ifstream in(folder_ / name, std::ios::binary);
        bytes += std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // With nothing read, the search below would pass without proving anything.
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(bytes.find("secret plan"), std::string::npos);
    start();
    // Reading the title back after the restart shows that it was stored and can be opened again,
    // so its absence from the bytes is not a lost write.
    EXPECT_EQ(list("notes")[0]["title"], "a secret plan for Tuesday");
}

TEST_P(Workspace, V2AcksCarryTheStandingObjectAndAResendIsIdempotent)
{
    const std::int64_t now = clock_time::now_millis();
    Reply first = v2_put(
        "tasks/t1", R"({"id":"t1","title":"Write","createdAt":1,"updatedAt":)" + std::to_string(now) + "}", "desk");
    ASSERT_EQ(first.status, 200u) << first.body;
    json::Value ack = first.json();
    EXPECT_EQ(ack["stale"], false);
    EXPECT_EQ(ack["object"]["title"], "Write");
    Reply again = v2_put(
        "tasks/t1", R"({"id":"t1","title":"Write","createdAt":1,"updatedAt":)" + std::to_string(now) + "}", "desk");
    // The resend gets the first answer's sequence number, so a client that missed its ack can
    // repeat the put without adding a change to the feed.
    EXPECT_EQ(again.json()["seq"], ack["seq"]);
    // The same device's older send, re-ordered behind its newer one, is stale.
    Reply reordered =
        v2_put("tasks/t1", R"({"id":"t1","title":"Older","createdAt":1,"updatedAt":)" + std::to_string(now - 10) + "}",
               "desk");
    EXPECT_EQ(reordered.json()["stale"], true);
    EXPECT_EQ(reordered.json()["object"]["title"], "Write");
    Reply gone = call_as(account_, Method::Delete, "/v1/workspace/tasks/t1", std::nullopt, {{"x-zintra-sync", "v2"}});
    // A delete is a change of its own and comes after the put in the feed, so a cursor that has
    // passed the put still meets it.
    EXPECT_GT(gone.json()["seq"].get<std::int64_t>(), ack["seq"].get<std::int64_t>());
    // A phone that has synced before sends an edit it queued before the delete.
    ASSERT_EQ(v2_put("tasks/t2",
                     R"({"id":"t2","title":"Other","createdAt":1,"updatedAt":)" +
                         std::to_string(clock_time::now_millis()) + "}",
                     "phone")
                  .status,
              200u);
    // Queued a minute before: however slow this machine answers the phone's first
    // write (its clock offset is read from it), the edit stays before the delete.
    Reply late = v2_put("tasks/t1",
                        R"({"id":"t1","title":"Write","createdAt":1,"updatedAt":)" + std::to_string(now - 60'000) + "}",
                        "phone");
    // The ack shows the tombstone as what stands, which tells the phone to drop its copy.
    EXPECT_EQ(late.json()["deleted"], true);
}

TEST_P(Workspace, V2OrdersWritersOfDifferentClocksByTheServersClock)
{
    const std::int64_t hour = 3'600'000;
    auto task = [](const std::string& title, std::int64_t updated_at) {
        return json::Value{{"id", "t1"}, {"title", title}, {"createdAt", 1}, {"updatedAt", updated_at}}.dump();
    };
    // A device whose clock runs an hour ahead writes first; its stamp is clamped.
    Reply ahead = v2_put("tasks/t1", task("ahead", clock_time::now_millis() + hour), "fast");
    ASSERT_EQ(ahead.json()["stale"], false);
    // The device sent a stamp 3,600,000 ms ahead; the stored one may lie at most 300,000 ms ahead
    // of now.
    EXPECT_LE(ahead.json()["object"]["updatedAt"].get<std::int64_t>(), clock_time::now_millis() + 5 * 60'000);
    // A device whose clock runs an hour behind edits later: it wins, stamped past the server copy.
    Reply behind = v2_put("tasks/t1", task("behind", clock_time::now_millis() - hour), "slow");
    ASSERT_EQ(behind.json()["stale"], false) << behind.body;
    EXPECT_EQ(behind.json()["object"]["title"], "behind");
    // The slow device's stamp is an hour old, yet its edit arrived later. It gets the standing
    // stamp plus one: with the copy at T it is stored at T + 1, so stamps keep rising from write
    // to write.
    EXPECT_EQ(behind.json()["object"]["updatedAt"].get<std::int64_t>(),
              ahead.json()["object"]["updatedAt"].get<std::int64_t>() + 1);
    // The fast device's edit, made later still, wins again though its raw stamp is not later.
    Reply again = v2_put("tasks/t1", task("ahead again", clock_time::now_millis() + hour), "fast");
    EXPECT_EQ(again.json()["stale"], false) << again.body;
    // A v2 note write whose base is not the server copy's is stale, whatever the clocks say.
    ASSERT_EQ(v2_put("notes/n1", note("n1", "server", clock_time::now_millis()), "a").json()["stale"], false);
    // Stamped later than the server's copy, so only the base of 1 can make it lose. Unlike the
    // plain put, the v2 answer is checked through its stale flag and standing object.
    Reply based = put("notes/n1", note("n1", "edited from an old base", clock_time::now_millis() + 1000),
                      {{"x-zintra-sync", "v2"}, {"x-zintra-client", "b"}, {"x-base-updated-at", "1"}});
    EXPECT_EQ(based.json()["stale"], true);
    EXPECT_EQ(based.json()["object"]["title"], "server");
}

TEST_P(Workspace, TheChangeFeedPagesBySequenceAndNeverStallsACursor)
{
    // These puts take sequences 1 to 5 and the delete of n0 takes 6, which the cursors 5 and 6
    // below rely on.
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(put("notes/n" + std::to_string(i), note("n" + std::to_string(i), "x", 2)).status, 200u);
    ASSERT_EQ(call_as(account_, Method::Delete, "/v1/workspace/notes/n0").status, 200u);
    json::Value page = changes("notes", 0, 2);
    EXPECT_EQ(page["changes"].size(), 2u);
    EXPECT_EQ(page["more"], true);
    std::int64_t cursor = page["nextCursor"];
    EXPECT_GT(cursor, 0);
    std::vector<std::string> seen;
    for (const auto& change : page["changes"])
        seen.push_back(change["objectId"]);
    while (page["more"] == true) {
        page = changes("notes", cursor, 2);
        // The cursor must grow with each page; one that stood still while more stayed true would
        // keep this loop running for ever.
        ASSERT_GT(page["nextCursor"].get<std::int64_t>(), cursor);
        cursor = page["nextCursor"];
        for (const auto& change : page["changes"])
            seen.push_back(change["objectId"]);
    }
    // From 0 only live objects are listed, then the pages after them hold n0's later delete.
    EXPECT_EQ(seen, (std::vector<std::string>{"n1", "n2", "n3", "n4", "n0"}));
    EXPECT_EQ(changes("notes", 0, 10)["changes"].size(), 4u);
    // The cursor itself is excluded: after 5 there is just the delete at 6, and after 6 nothing.
    json::Value tail = changes("notes", 5, 10);
    ASSERT_EQ(tail["changes"].size(), 1u);
    EXPECT_EQ(tail["changes"][0]["deleted"], true);
    EXPECT_EQ(changes("notes", 6, 10)["changes"].size(), 0u);
    changes("notes", 0, 0, 400);
    // A cursor past the head (a restored backup) must re-read from 0.
    changes("notes", 99, 10, 410);
}

TEST_P(Workspace, CompactedTombstonesAnswer410BelowTheHorizon)
{
    ASSERT_EQ(put("notes/n1", note("n1", "x", 2)).status, 200u);
    ASSERT_EQ(put("notes/n2", note("n2", "x", 2)).status, 200u);
    ASSERT_EQ(call_as(account_, Method::Delete, "/v1/workspace/notes/n1").status, 200u);
    // Compacts as if 91 days had passed, so the fresh tombstone counts as old. That is
    // 7,862,400,000 ms, too large for a 32-bit int, hence the LL.
    ASSERT_TRUE(server_->compact(clock_time::now_millis() + 91LL * 24 * 3600 * 1000));
    // The puts took 1 and 2 and the delete 3. A reader at 1 has seen n1 but can no longer be told
    // of its delete, so it must start over; a reader at 3 has missed nothing.
    changes("notes", 1, 10, 410);
    EXPECT_EQ(changes("notes", 0, 10)["changes"].size(), 1u);
    EXPECT_EQ(changes("notes", 3, 10)["changes"].size(), 0u);
}

TEST_P(Workspace, ABurstBeyondThreeHundredRequestsIsAnswered429WithRetryAfter)
{
    unsigned last = 0;
    // Stops at the first 429, so requests already counted before the loop do no harm.
    for (int i = 0; i < 301 && last != 429; ++i)
        last = call_as(account_, Method::Get, "/v1/workspace/zones").status;
    ASSERT_EQ(last, 429u);
    Reply limited = call_as(account_, Method::Get, "/v1/workspace/zones");
    // At least 1, so a client that obeys it does not come straight back.
    EXPECT_GE(limited.json()["error"]["retryAfter"].get<int>(), 1);
    // Another user is not held back.
    Account other = registered();
    EXPECT_EQ(call_as(other, Method::Get, "/v1/workspace/zones").status, 200u);
}

// Tests written with TEST_P run only through this line, once per name from stores(); GetParam()
// returns that name.
INSTANTIATE_TEST_SUITE_P(Stores, Workspace, ::testing::ValuesIn(stores()));

}  // namespace
}  // namespace server_tests
