/*
 * Drives the file tools through the device's commands, the way a request arrives, and follows each
 * one to its end. Reads, refusals and armed changes are answered at once, while other changes are
 * held under an id until the terminal's approve or decline command settles them. The tests look at
 * up to four traces: the reply, the audit log, the bodies posted to the backend and the files
 * themselves. A held change posts that it is deferred and gets its audit line when it is settled.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "agent_files/commands.hpp"
#include "agent_files/pending.hpp"
#include "agent_terminal/commands.hpp"
#include "agent_terminal/local_tools_fixture.hpp"
#include "clock/now_millis.hpp"
#include "granted_folders/commands.hpp"
#include "local_store/user_store.hpp"

namespace agent_files {
namespace {

namespace fs = std::filesystem;

// File requests lean on the other two command sets: approving, declining and the on/off switch are
// the terminal's, and revoking a grant is the folders'.
std::vector<command::CommandEntry> all_commands()
{
    std::vector<command::CommandEntry> entries;
    for (auto part : {agent_files::commands(), agent_terminal::commands(), granted_folders::commands()})
        entries.insert(entries.end(), part.begin(), part.end());
    return entries;
}

std::string contents(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class AgentFiles : public local_tools_test::LocalToolsTest {
protected:
    AgentFiles()
        : LocalToolsTest(all_commands())
    {
    }

    // Fills in shared defaults: a caller can override `folder` and `armed`, while `streamId` is
    // always replaced. Refusals go through device.ok too, since they come back as ordinary replies
    // with `refused` set.
    json::Value request(std::string_view command, json::Value args)
    {
        args["streamId"] = "stream-1";
        if (!args.contains("folder"))
            args["folder"] = "work";
        if (!args.contains("armed"))
            args["armed"] = false;
        return device.ok(command, args);
    }

    // Hides the base method of the same name in order to fix the log's file name. The call has to
    // be qualified because the base name is hidden here.
    std::vector<json::Value> audit_lines() { return LocalToolsTest::audit_lines("agent_files_audit.jsonl"); }
};

TEST_F(AgentFiles, AReadIsAnsweredAtOncePagedAuditedAndPosted)
{
    scratch.file("work/notes.txt", "one\ntwo\nthree\n");
    json::Value read = request("agent_files_read", {{"path", "notes.txt"}, {"offset", 2}, {"limit", 1}});
    EXPECT_EQ(read,
              (json::Value{{"kind", "ran"}, {"output", "   2\ttwo\n(showing lines 2-2 of 3)\n"}, {"refused", false}}));
    EXPECT_EQ(request("agent_files_read", {{"path", "notes.txt"}, {"offset", 7}}).at("output"),
              "(offset 7 is past the end of the file; it has 3 lines)");

    auto lines = audit_lines();
    ASSERT_EQ(lines.size(), 2u);
    // An exact count, so an extra field such as the text that was read cannot slip into the log
    // unnoticed.
    EXPECT_EQ(lines[0].size(), 6u);
    EXPECT_EQ(lines[0].at("decision"), "ran_read");
    EXPECT_EQ(lines[0].at("operation"), "file_read");
    EXPECT_EQ(lines[0].at("folder"), "work");
    EXPECT_EQ(lines[0].at("path"), "notes.txt");
    EXPECT_EQ(lines[0].at("streamId"), "stream-1");
    auto bodies = posted_bodies();
    ASSERT_EQ(bodies.size(), 2u);
    // The body carries the backend's stream id, not the `stream-1` that was sent. In the raw
    // string `\t` and `\n` are JSON escapes, so the serialized text is compared, key order
    // included.
    EXPECT_EQ(bodies[0],
              R"({"streamId":"backend-stream-1","kind":"result","output":"   2\ttwo\n(showing lines 2-2 of 3)\n"})");
    // A negative offset fails the command itself and gives no reply to inspect, so invoke is used
    // and the arguments are written out in full.
    EXPECT_FALSE(device.invoke(
        "agent_files_read",
        {{"streamId", "s"}, {"folder", "work"}, {"path", "notes.txt"}, {"offset", -1}, {"armed", false}}));
}

TEST_F(AgentFiles, RefusalsArePostedThenAuditedAndNothingIsHeld)
{
    scratch.file("work/notes.txt", "alpha\n");
    device.ok("agent_terminal_set_enabled", {{"enabled", false}});
    // The folder is unknown as well, yet the reply is about the switch: that is checked before the
    // alias is looked up.
    json::Value off = request("agent_files_read", {{"folder", "never-granted"}, {"path", "notes.txt"}});
    EXPECT_EQ(off, (json::Value{{"kind", "ran"},
                                {"output", "File access for the assistant is turned off. Tell the user they can turn "
                                           "it on in Settings → Agent terminal, and do not try again until they do."},
                                {"refused", true}}));
    device.ok("agent_terminal_set_enabled", {{"enabled", true}});
    EXPECT_EQ(request("agent_files_read", {{"folder", "never-granted"}, {"path", "notes.txt"}}).at("output"),
              "There is no granted folder named 'never-granted'. Ask the user to grant it in File access, then try "
              "again — do not guess a path.");
    // A write that cannot be planned is answered right away, so the user is not asked to approve a
    // change that could not be made.
    json::Value exists = request("agent_files_write", {{"path", "notes.txt"}, {"content", "x"}});
    EXPECT_EQ(exists.at("kind"), "ran");
    EXPECT_EQ(exists.at("output"), "`notes.txt` already exists, and `file_write` never overwrites. Use `file_edit` "
                                   "to change it, or write to a different path.");
    json::Value absent = request("agent_files_edit", {{"path", "notes.txt"}, {"oldText", "beta"}, {"newText", "b"}});
    EXPECT_EQ(absent.at("refused"), true);
    scratch.file("work/twice.txt", "a\na\n");
    EXPECT_EQ(request("agent_files_edit", {{"path", "twice.txt"}, {"oldText", "a"}, {"newText", "b"}}).at("output"),
              "`old_text` appears 2 times in `twice.txt`, so it does not say which one to change. Include more of the "
              "surrounding lines to make it unique, or pass `replace_all` if every occurrence should change.");

    auto lines = audit_lines();
    ASSERT_EQ(lines.size(), 5u);
    for (const json::Value& line : lines)
        EXPECT_EQ(line.at("decision"), "rejected") << line.dump();
    EXPECT_EQ(lines[0].at("detail"), off.at("output"));
    EXPECT_EQ(lines[0].at("folder"), "never-granted");
    EXPECT_EQ(lines[2].at("operation"), "file_write");
    EXPECT_EQ(lines[3].at("operation"), "file_edit");
    EXPECT_EQ(posted_bodies().size(), 5u);
    EXPECT_EQ(contents(work / "notes.txt"), "alpha\n");
}

TEST_F(AgentFiles, ArmedChangesAreMadeAtOnceAndAudited)
{
    json::Value made = request("agent_files_write", {{"path", "hello.txt"}, {"content", "hello"}, {"armed", true}});
    EXPECT_EQ(made,
              (json::Value{{"kind", "ran"}, {"output", "Created `hello.txt` (1 line, 5 bytes)."}, {"refused", false}}));
    EXPECT_EQ(contents(work / "hello.txt"), "hello");

    scratch.file("work/lf.txt", "one\ntwo\n");
    // Sent with CR LF against an LF file, and matched all the same. One line goes and one comes,
    // so 2 lines changed; the newline at the end does not count as a further line.
    json::Value edited = request("agent_files_edit",
                                 {{"path", "lf.txt"}, {"oldText", "two\r\n"}, {"newText", "2\r\n"}, {"armed", true}});
    EXPECT_EQ(edited.at("output"), "Edited `lf.txt` (2 lines changed).\n@@ line 2 @@\n-two\n+2\n");
    EXPECT_EQ(contents(work / "lf.txt"), "one\n2\n");

    auto lines = audit_lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].at("decision"), "ran_armed");
    EXPECT_EQ(lines[0].at("detail"), "create hello.txt (1 line, 5 bytes)");
    EXPECT_EQ(lines[1].at("decision"), "ran_armed");
    EXPECT_EQ(lines[1].at("operation"), "file_edit");
    EXPECT_EQ(lines[1].at("detail"), "edit lf.txt (2 lines changed)");
    auto bodies = posted_bodies();
    ASSERT_EQ(bodies.size(), 2u);
    EXPECT_EQ(bodies[0], R"({"streamId":"backend-stream-1","kind":"result","output":)"
                         R"("Created `hello.txt` (1 line, 5 bytes)."})");
}

TEST_F(AgentFiles, AWriteIsHeldForApprovalAndMadeWhenApproved)
{
    // Without `armed` the change is just described. The reply carries an id, and the folder stays
    // as it is until that id is approved.
    json::Value held = request("agent_files_write", {{"path", "plans/q3.md"}, {"content", "# Q3\n"}});
    EXPECT_EQ(held.at("kind"), "approval");
    EXPECT_EQ(held.at("command"), "create plans/q3.md (1 line, 5 bytes)");
    EXPECT_EQ(held.at("folder"), "work");
    EXPECT_EQ(held.at("reason"), "creates a file in the folder you granted");
    EXPECT_EQ(held.at("severity"), "write");
    EXPECT_EQ(held.at("programs"), json::Value::array());
    std::string id = held.at("id").get<std::string>();
    // A version 4 UUID: the third group starts with 4 and the fourth with 8, 9, a or b.
    EXPECT_TRUE(
        std::regex_match(id, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")));
    EXPECT_FALSE(fs::exists(work / "plans"));
    // The log gets its line once the request is settled, not when it is held.
    EXPECT_TRUE(audit_lines().empty());
    EXPECT_EQ(posted_bodies(), (std::vector<std::string>{R"({"streamId":"backend-stream-1","kind":"deferred"})"}));

    std::int64_t before_approval = clock_time::now_millis();
    EXPECT_EQ(device.ok("agent_terminal_approve", {{"id", id}}),
              (json::Value{{"output", "Created `plans/q3.md` (1 line, 5 bytes)."}, {"exitCode", nullptr}}));
    EXPECT_EQ(contents(work / "plans/q3.md"), "# Q3\n");
    EXPECT_EQ(device.invoke("agent_terminal_approve", {{"id", id}}).error(),
              "This command is no longer waiting to run.");

    auto lines = audit_lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].at("decision"), "approved");
    EXPECT_EQ(lines[0].at("detail"), "create plans/q3.md (1 line, 5 bytes)");
    EXPECT_EQ(lines[0].at("operation"), "file_write");
    // The logged time is that of the request rather than the approval. Equal is allowed because
    // both may fall in the same millisecond.
    EXPECT_LE(lines[0].at("at").get<std::int64_t>(), before_approval);
    EXPECT_EQ(posted_bodies().size(), 1u);  // approvals post nothing
}

TEST_F(AgentFiles, AHeldChangeIsMadeOnlyForTheUserWhoWasAsked)
{
    std::string id = request("agent_files_write", {{"path", "ada.md"}, {"content", "Ada's\n"}}).at("id");
    // The second user also has a folder under the alias `work`, so looking up the alias alone at
    // approval would find a valid but wrong folder.
    fs::path grace_work = sign_in_as_another_user_granting_work();

    auto approved = device.invoke("agent_terminal_approve", {{"id", id}});
    ASSERT_FALSE(approved) << "Ada's request was carried out for Grace";
    EXPECT_EQ(approved.error(), local_store::user_changed_text);
    EXPECT_FALSE(fs::exists(grace_work / "ada.md"));
    EXPECT_FALSE(fs::exists(work / "ada.md"));
}

TEST_F(AgentFiles, AHeldEditIsPlannedAgainWhenApprovedAndThePreviousVersionKept)
{
    scratch.file("work/app.ini", "[main]\r\nmode=slow\r\nlevel=1\r\n");
    // The old text covers two lines, but `level=1` is the same in both texts. Just the `mode` line
    // counts, once removed and once added, giving 2 lines changed.
    json::Value held =
        request("agent_files_edit",
                {{"path", "app.ini"}, {"oldText", "mode=slow\nlevel=1"}, {"newText", "mode=fast\nlevel=1"}});
    ASSERT_EQ(held.at("kind"), "approval") << held.dump();
    EXPECT_EQ(held.at("reason"), "changes a file in the folder you granted");
    EXPECT_EQ(held.at("command"), "edit app.ini (2 lines changed)");
    // The file changes while the card waits: the edit applies to what is there then.
    scratch.file("work/app.ini", "[main]\r\nmode=slow\r\nlevel=1\r\n[extra]\r\n");

    json::Value approved = device.ok("agent_terminal_approve", {{"id", held.at("id")}});
    EXPECT_EQ(approved.at("output"), "Edited `app.ini` (2 lines changed).\n@@ line 2 @@\n-mode=slow\n+mode=fast\n");
    // `[extra]` survives, which it would not if the content planned at request time had been
    // written.
    EXPECT_EQ(contents(work / "app.ini"), "[main]\r\nmode=fast\r\nlevel=1\r\n[extra]\r\n");
    std::vector<std::string> staged;
    for (const auto& entry : fs::directory_iterator(work / ".zintra-trash"))
        staged.push_back(contents(entry.path()));
    // What is set aside is the file as it stood at approval, with the later `[extra]` line, not as
    // it was when requested.
    EXPECT_EQ(staged, (std::vector<std::string>{"[main]\r\nmode=slow\r\nlevel=1\r\n[extra]\r\n"}));
    auto lines = audit_lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].at("detail"), "edit app.ini (2 lines changed)");
}

TEST_F(AgentFiles, DeclinedAndFailedApprovalsAreAuditedAndSettleTheChange)
{
    scratch.file("work/keep.txt", "keep\n");
    std::string declined =
        request("agent_files_edit", {{"path", "keep.txt"}, {"oldText", "keep"}, {"newText", "lose"}}).at("id");
    EXPECT_TRUE(device.ok("agent_terminal_decline", {{"id", declined}}).is_null());
    EXPECT_EQ(contents(work / "keep.txt"), "keep\n");

    std::string raced = request("agent_files_write", {{"path", "new.txt"}, {"content", "mine"}}).at("id");
    scratch.file("work/new.txt", "theirs");
    // Planning again at approval finds the new file, so the message is the planner's and not the
    // `File exists` of a failed write.
    EXPECT_EQ(device.invoke("agent_terminal_approve", {{"id", raced}}).error(),
              "`new.txt` already exists, and `file_write` never overwrites. Use `file_edit` to change it, or write to "
              "a different path.");
    EXPECT_EQ(contents(work / "new.txt"), "theirs");

    std::string revoked = request("agent_files_write", {{"path", "late.txt"}, {"content", "x"}}).at("id");
    device.ok("shell_root_revoke", {{"alias", "work"}});
    EXPECT_EQ(device.invoke("agent_terminal_approve", {{"id", revoked}}).error(),
              "`work` is no longer a folder you have granted.");
    // A failed approval settles the change as well: a second try finds nothing waiting and adds no
    // line to the log.
    EXPECT_EQ(device.invoke("agent_terminal_approve", {{"id", revoked}}).error(),
              "This command is no longer waiting to run.");
    EXPECT_FALSE(fs::exists(work / "late.txt"));

    auto lines = audit_lines();
    ASSERT_EQ(lines.size(), 3u);
    // The whole line is compared, with `at` copied from the line itself since its value cannot be
    // known beforehand. A declined change has no `detail`.
    EXPECT_EQ(lines[0], (json::Value{{"at", lines[0].at("at")},
                                     {"streamId", "stream-1"},
                                     {"folder", "work"},
                                     {"operation", "file_edit"},
                                     {"path", "keep.txt"},
                                     {"decision", "declined"}}));
    EXPECT_EQ(lines[1].at("decision"), "rejected");
    EXPECT_EQ(lines[1].at("detail"), "`new.txt` already exists, and `file_write` never overwrites. Use `file_edit` "
                                     "to change it, or write to a different path.");
    EXPECT_EQ(lines[2].at("decision"), "rejected");
    EXPECT_EQ(lines[2].at("detail"), "`work` is no longer a folder you have granted.");
}

TEST_F(AgentFiles, HoldingOneMoreThanTheLimitDropsTheChangesThatWaited)
{
    std::vector<std::string> ids;
    // `<=` makes one request more than the limit. The last name turns out to be `f64` below, so
    // the limit is 64 and 65 requests are made.
    for (std::size_t i = 0; i <= PendingFileChanges::most_held; ++i)
        ids.push_back(request("agent_files_write", {{"path", "f" + std::to_string(i)}, {"content", "x"}}).at("id"));
    EXPECT_EQ(device.invoke("agent_terminal_approve", {{"id", ids.front()}}).error(),
              "This command is no longer waiting to run.");
    // Declining a dropped id is quiet. If just the oldest change had been dropped, this one would
    // still be held and its decline would add a log line, which the count below rules out.
    EXPECT_TRUE(device.ok("agent_terminal_decline", {{"id", ids[1]}}).is_null());
    EXPECT_EQ(device.ok("agent_terminal_approve", {{"id", ids.back()}}).at("output"),
              "Created `f64` (1 line, 1 byte).");
    auto lines = audit_lines();
    ASSERT_EQ(lines.size(), 1u);  // a dropped change leaves no line
    EXPECT_EQ(lines[0].at("decision"), "approved");
}

}  // namespace
}  // namespace agent_files
