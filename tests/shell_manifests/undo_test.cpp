/*
 * Undoes shell runs after something has changed since they ran: the granted folder, the files, the
 * log or the signed-in user. An undo is either refused as a whole, with an error and no change to
 * the folder, or it replays the run's journal backwards and answers a list of the paths it could
 * not restore. The audit log is the shared state behind this: a run's line makes it known, an
 * "undone" line makes it spent, and both count only for the user they carry.
 */
#include <gtest/gtest.h>

#include <barrier>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "local_store/secrets.hpp"
#include "shell_manifests/manifest_fixture.hpp"

namespace shell_manifests {
namespace {

using manifest_test::snapshot;
namespace fs = std::filesystem;

class ShellRunUndo : public manifest_test::ManifestTest {
protected:
    // Runs the commands and hands back the id that undo takes. The check is an EXPECT because
    // ASSERT returns without a value and so works only in void functions.
    std::string run_id_of(const std::vector<std::string>& commands)
    {
        json::Value result = run_plan(commands);
        EXPECT_EQ(result.at("completed"), true) << result.dump();
        return result.at("runId").get<std::string>();
    }

    // For undos that must be accepted. The error text is read only when the expectation fails, and
    // a refused undo then yields null, which equals none of the lists the tests compare with.
    json::Value failures_of(const std::string& run_id)
    {
        auto failures = undo(run_id);
        EXPECT_TRUE(failures) << failures.error();
        return failures.value_or(json::Value());
    }

    static json::Value failure(const fs::path& path, std::string reason)
    {
        return {{"path", path.string()}, {"reason", std::move(reason)}};
    }
};

TEST_F(ShellRunUndo, AFolderGrantedAgainElsewhereUnderTheAliasIsNotTouchedByTheOldRunsUndo)
{
    scratch.file("work/a.txt", "a\n");
    std::string run_id = run_id_of({"touch made.txt", "mv a.txt moved.txt"});
    auto changed = snapshot(work);

    fs::path elsewhere = scratch.folder("other/work");
    // These files sit at the same relative paths the run created and moved to, so an undo that
    // went by the alias alone would take them away.
    scratch.file("other/work/made.txt", "someone else's\n");
    scratch.file("other/work/moved.txt", "someone else's\n");
    auto elsewhere_before = snapshot(elsewhere);
    device.ok("shell_root_revoke", {{"alias", "work"}});
    EXPECT_EQ(error_of(undo(run_id)), "`work` is not a folder you have granted");
    // The dialog's next answer. Both folders are called work and the grant comes back under the
    // same alias, so only the full path tells them apart.
    dialogs->next_path = elsewhere.string();
    ASSERT_EQ(device.ok("shell_root_grant").at("alias"), "work");

    // The alias is granted again, yet the undo is still refused, because the run belongs to the
    // folder it changed and not to the alias.
    EXPECT_EQ(error_of(undo(run_id)), "`work` is no longer the folder this run changed");
    EXPECT_EQ(snapshot(work), changed);
    EXPECT_EQ(snapshot(elsewhere), elsewhere_before);
    EXPECT_EQ(audit_log().size(), 1u) << "a refused undo leaves the run undoable";
}

TEST_F(ShellRunUndo, TwoUndosOfOneRunAtOnceReplayItsJournalOnce)
{
    scratch.file("work/a.txt", "a\n");
    auto before = snapshot(work);
    // The order matters for the replay: made can be removed only after b.txt has been set aside
    // and a.txt has moved out of it.
    std::string run_id = run_id_of({"mkdir made", "mv a.txt made/a.txt", "touch made/b.txt"});

    // Sized before the threads start, so each can write to its own element without a lock and the
    // references stay valid.
    std::vector<std::expected<json::Value, std::string>> replies(2);
    // Holds both threads until the other is ready, so that the two undo calls overlap.
    std::barrier start(2);
    {
        // The threads join when this block ends, which has to happen before the replies are read.
        std::vector<std::jthread> undos;
        for (auto& reply : replies)
            undos.emplace_back([&] {
                start.arrive_and_wait();
                reply = undo(run_id);
            });
    }
    int replayed = 0;
    for (const auto& reply : replies) {
        if (reply) {
            ++replayed;
            EXPECT_EQ(*reply, json::Value::array());
        } else {
            EXPECT_EQ(reply.error(), "that run has already been undone");
        }
    }
    // Either thread may win, but one must replay and the other be refused. The log then has two
    // lines, the run and a single undo.
    EXPECT_EQ(replayed, 1);
    EXPECT_EQ(snapshot(work), before);
    EXPECT_EQ(audit_log().size(), 2u);
}

TEST_F(ShellRunUndo, WhatCannotBePutBackIsReportedAndNothingIsOverwrittenOrDeleted)
{
    scratch.file("work/moved.txt", "moved\n");
    scratch.file("work/trashed.txt", "trashed\n");
    std::string run_id = run_id_of({"mkdir filled", "touch created.txt", "mv moved.txt moved-away.txt",
                                    "rm trashed.txt", "echo made > fresh.txt"});
    // From here each result of the run is disturbed except fresh.txt: the moved file vanishes, the
    // deleted file's place is taken, the new folder gets a file, and the created file gets new
    // content.
    fs::remove(work / "moved-away.txt");
    scratch.file("work/trashed.txt", "a new file in its place\n");
    scratch.file("work/filled/kept.txt", "the user's\n");
    scratch.file("work/created.txt", "written since\n");

    json::Value failures = failures_of(run_id);
    // The failures come in reverse order of the steps: rm, then mv, then mkdir. One failure does
    // not stop the replay, as the steps between and around them are still undone.
    EXPECT_EQ(failures, json::Value({failure(work / "trashed.txt", "something else is already back in its place"),
                                     failure(work / "moved-away.txt", "it is no longer where the run left it"),
                                     failure(work / "filled", "could not remove it: Directory not empty")}));
    EXPECT_EQ(content(work / "trashed.txt"), "a new file in its place\n");
    EXPECT_EQ(content(work / "filled/kept.txt"), "the user's\n");
    EXPECT_FALSE(fs::exists(work / "created.txt"));
    EXPECT_FALSE(fs::exists(work / "fresh.txt"));

    // Files the run created are set aside, not deleted.
    std::vector<std::string> staged;
    for (const auto& entry : fs::directory_iterator(work / ".zintra-trash"))
        staged.push_back(content(entry.path()));
    // A directory iterator gives no fixed order, so the contents are sorted before comparing.
    // "trashed" is still staged because its old place was taken.
    std::ranges::sort(staged);
    EXPECT_EQ(staged, (std::vector<std::string>{"made\n", "trashed\n", "written since\n"}));

    json::Value line = audit_log().back();
    EXPECT_EQ(line.at("failures"), failures);
}

TEST_F(ShellRunUndo, APathThatNowLeadsThroughALinkIsNotFollowed)
{
    fs::path outside = scratch.folder("outside");
    scratch.file("outside/made.txt", "outside\n");
    std::string run_id = run_id_of({"mkdir sub", "touch sub/made.txt"});
    // The run's folder is swapped for a link to a folder that holds a file of the same name.
    // Following the link would take away outside/made.txt.
    fs::remove_all(work / "sub");
    fs::create_directory_symlink(outside, work / "sub");

    json::Value failures = failures_of(run_id);
    // The folder is not removed through the link either: removing a directory fails on a symbolic
    // link, which gives the second reason.
    EXPECT_EQ(failures, json::Value({failure(work / "sub/made.txt", "it is not inside the granted folder"),
                                     failure(work / "sub", "could not remove it: Not a directory")}));
    EXPECT_EQ(content(outside / "made.txt"), "outside\n");
}

TEST_F(ShellRunUndo, TheWholeLogIsReadToKnowWhetherARunWasUndone)
{
    {
        // Fills the log with 2000 valid undo lines for the same user, then a broken line and a
        // blank one. The run's own line comes after all of them, and reading must not stop at the
        // bad ones.
        std::ofstream log(device.folder() / "shell_audit.jsonl", std::ios::binary);
        for (int line = 0; line < 2000; ++line)
            log << R"({"event":"undone","run_id":"earlier-)" << line << R"(","at":1,"failures":[],"userId":")" << user
                << "\"}\n";
        log << "not json\n\n";
    }
    scratch.file("work/a.txt", "a\n");
    std::string run_id = run_id_of({"mv a.txt b.txt"});
    {
        // Opened for appending, since plain output would truncate the file and lose the run's
        // line. The bytes are not valid UTF-8 and stand between the run's line and the later undo
        // line.
        std::ofstream log(device.folder() / "shell_audit.jsonl", std::ios::binary | std::ios::app);
        log << "\xff\xfe not text\n";
    }
    EXPECT_EQ(failures_of(run_id), json::Value::array());
    EXPECT_EQ(content(work / "a.txt"), "a\n");

    EXPECT_EQ(error_of(undo(run_id)), "that run has already been undone");
    EXPECT_EQ(error_of(undo("never-ran")), "no such run");
    json::Value listed = device.ok("shell_audit_list");
    // The log now has 2002 entries that parse, but the list stops at 2000 and ends just before the
    // run. Undo found both the run and its undo line beyond that point, so it cannot rely on the
    // list.
    EXPECT_EQ(listed.size(), 2000u);
    EXPECT_EQ(listed.back().at("run_id"), "earlier-1999");
}

TEST_F(ShellRunUndo, ARunIsListedAndUndoneOnlyByTheUserItRanFor)
{
    scratch.file("work/a.txt", "a\n");
    std::string adas_run = run_id_of({"mv a.txt b.txt"});
    auto after_adas_run = snapshot(work);
    {
        // A line from before runs had owners, with an id of its own.
        std::ifstream log(device.folder() / "shell_audit.jsonl");
        std::string line;
        std::getline(log, line);
        // The key is matched with its leading comma, so that erasing it leaves valid JSON. The
        // assertion guards the erase, which throws when given npos as a position.
        std::string owner_key = R"(,"userId":")" + user + "\"";
        ASSERT_NE(line.find(owner_key), std::string::npos) << line;
        line.erase(line.find(owner_key), owner_key.size());
        // The copy gets its own id, so a lookup of the real run cannot land on it.
        line.replace(line.find(adas_run), adas_run.size(), "ownerless-run");
        std::ofstream append(device.folder() / "shell_audit.jsonl", std::ios::app);
        append << line << "\n";
    }
    auto sign_in_as = [&](const std::string& id) {
        ASSERT_TRUE(local_store::write_secret(*device.context().credentials, local_store::backend_user_id_entry, id));
    };

    sign_in_as("grace-user-id");
    // With the folder granted to this user too, the refusals below come from who owns the run and
    // not from a missing grant.
    ASSERT_EQ(device.ok("shell_root_grant").at("alias"), "work");
    EXPECT_EQ(device.ok("shell_audit_list"), json::Value::array());
    // Another user's run gets the same answer as an id that never ran, so the reply does not
    // reveal that it exists. A line without an owner is refused to both users.
    EXPECT_EQ(error_of(undo(adas_run)), "no such run");
    EXPECT_EQ(error_of(undo("ownerless-run")), "no such run");
    EXPECT_EQ(snapshot(work), after_adas_run);
    std::string graces_run = run_id_of({"touch g.txt"});
    json::Value graces_list = device.ok("shell_audit_list");
    ASSERT_EQ(graces_list.size(), 1u);
    EXPECT_EQ(graces_list[0].at("id"), graces_run);

    sign_in_as(user);
    EXPECT_EQ(error_of(undo(graces_run)), "no such run");
    EXPECT_EQ(error_of(undo("ownerless-run")), "no such run");
    // The first user's undo still works after the second user's run in the same folder, and leaves
    // that run's g.txt alone.
    EXPECT_EQ(failures_of(adas_run), json::Value::array());
    EXPECT_EQ(content(work / "a.txt"), "a\n");
    EXPECT_TRUE(fs::exists(work / "g.txt"));
    json::Value adas_list = device.ok("shell_audit_list");
    // The log holds four lines by now, and the list shows just the two that carry this user's id.
    ASSERT_EQ(adas_list.size(), 2u);
    EXPECT_EQ(adas_list[0].at("id"), adas_run);
    EXPECT_EQ(adas_list[1].at("run_id"), adas_run);
}

TEST_F(ShellRunUndo, APlanPreparedForOneUserIsNeitherRunNorDiscardedForAnother)
{
    scratch.file("work/a.txt", "a\n");
    std::string adas_plan = prepare({"mv a.txt b.txt"}).at("id").get<std::string>();
    ASSERT_TRUE(
        local_store::write_secret(*device.context().credentials, local_store::backend_user_id_entry, "grace-user-id"));
    ASSERT_EQ(device.ok("shell_root_grant").at("alias"), "work");

    // The answer is the same as for a plan already used, so it does not tell that the plan belongs
    // to someone else.
    EXPECT_EQ(error_of(attempt("shell_manifest_run", "manifestId", adas_plan)),
              "that plan is no longer waiting for an answer");
    // The discard reports success but must have no effect; the run at the end, back under the
    // first user, proves that the plan is still waiting.
    ASSERT_TRUE(attempt("shell_manifest_discard", "manifestId", adas_plan));
    EXPECT_EQ(content(work / "a.txt"), "a\n");
    EXPECT_EQ(audit_log().size(), 0u);

    ASSERT_TRUE(local_store::write_secret(*device.context().credentials, local_store::backend_user_id_entry, user));
    EXPECT_EQ(run(adas_plan).at("completed"), true);
    EXPECT_EQ(content(work / "b.txt"), "a\n");
}

}  // namespace
}  // namespace shell_manifests
