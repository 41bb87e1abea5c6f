/*
 * Takes lists of shell command lines through their whole life on a real scratch folder: they are
 * prepared into a plan, run, and undone. Prepare answers the id that run and discard take, and run
 * answers the runId that undo takes. The tests set three views of a run against each other: the
 * reply, the files on disk and the audit log. A plan can be answered once, so a second run of the
 * same id is refused.
 */
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "shell_manifests/manifest_fixture.hpp"

namespace shell_manifests {
namespace {

using manifest_test::snapshot;
namespace fs = std::filesystem;

class ShellManifestRun : public manifest_test::ManifestTest { };

TEST_F(ShellManifestRun, AnApprovedPlanRunsInTheFolderAndItsUndoPutsTheFolderBackByteForByte)
{
    scratch.file("work/a.txt", "alpha\n");
    scratch.file("work/b.txt", "beta");
    scratch.file("work/notes/old.txt", "old notes\n");
    scratch.file("work/out.txt", "previous listing\n");
    // Taken before prepare, so the same value serves twice: preparing must leave the folder equal
    // to it, and undo must bring the folder back to it.
    auto before = snapshot(work);

    // The steps mix a new folder, a copy, a move, a delete, an overwrite, an append and a write
    // into a folder that does not exist yet, so one undo has to reverse all of these together.
    json::Value manifest =
        prepare({"cat *.txt", "mkdir made", "cp a.txt made/a-copy.txt", "mv b.txt made/b.txt", "rm notes/old.txt",
                 "ls > out.txt", "echo more >> a.txt", "echo deep > made/new/deeper.txt"});
    std::string id = manifest.at("id").get<std::string>();
    // The shape of a version 4 UUID: the third group starts with 4 and the fourth with 8, 9, a or
    // b.
    EXPECT_TRUE(
        std::regex_match(id, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")));
    EXPECT_EQ(manifest.at("alias"), "work");
    // Patterns are expanded while preparing, against the files there at that moment. out.txt is
    // listed because it already exists, not because a later step writes it.
    EXPECT_EQ(manifest.at("steps").at(0),
              (json::Value{{"source", "cat *.txt"}, {"expanded", "cat a.txt b.txt out.txt"}}));
    EXPECT_EQ(manifest.at("writes"), true);
    EXPECT_EQ(snapshot(work), before) << "preparing changes nothing";

    json::Value result = run(id);
    EXPECT_EQ(result.at("completed"), true) << result.dump();
    EXPECT_TRUE(result.at("deviation").is_null());
    EXPECT_EQ(result.at("canUndo"), true);
    EXPECT_TRUE(result.at("auditError").is_null());
    // With several files, cat puts a header line before each. b.txt has no final line feed and
    // still counts as one line.
    EXPECT_EQ(
        result.at("steps").at(0),
        (json::Value{{"command", "cat a.txt b.txt out.txt"},
                     {"lines", {"== a.txt ==", "alpha", "== b.txt ==", "beta", "== out.txt ==", "previous listing"}},
                     {"untrusted", true}}));
    // Step 6 is the append to a.txt. A redirected step reports how many lines it wrote, not the
    // text itself.
    EXPECT_EQ(result.at("steps").at(6).at("lines"), json::Value({"wrote 1 line to a.txt"}));
    EXPECT_EQ(content(work / "a.txt"), "alpha\nmore\n");
    EXPECT_EQ(content(work / "made/b.txt"), "beta");
    // No step creates made/new, so the redirection has to make the missing parent folder itself.
    EXPECT_EQ(content(work / "made/new/deeper.txt"), "deep\n");
    EXPECT_FALSE(fs::exists(work / "notes/old.txt"));

    std::vector<json::Value> log = audit_log();
    // An assertion and not an expectation, because log[0] is indexed below. Eight steps still make
    // one log line.
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].at("event"), "run");
    EXPECT_EQ(log[0].at("id"), result.at("runId"));
    EXPECT_EQ(log[0].at("outcome"), "completed");
    EXPECT_EQ(log[0].at("steps"), result.at("steps"));
    EXPECT_EQ(log[0].at("userId"), user);

    std::string run_id = result.at("runId").get<std::string>();
    auto undone = undo(run_id);
    ASSERT_TRUE(undone) << undone.error();
    // The reply to an undo lists what could not be put back, so an empty array means a full
    // restore.
    EXPECT_EQ(*undone, json::Value::array());
    EXPECT_EQ(snapshot(work), before);

    EXPECT_EQ(error_of(undo(run_id)), "that run has already been undone");
    EXPECT_EQ(snapshot(work), before);
    json::Value listed = device.ok("shell_audit_list");
    ASSERT_EQ(listed.size(), 2u);
    // Undo adds a second line and leaves the run's line in place. The time cannot be predicted, so
    // it is copied from the line itself; comparing whole objects still catches a missing or extra
    // key.
    EXPECT_EQ(listed[1], (json::Value{{"event", "undone"},
                                      {"run_id", run_id},
                                      {"at", listed[1].at("at")},
                                      {"failures", json::Value::array()},
                                      {"userId", user}}));
}

TEST_F(ShellManifestRun, AStepThatCoversOtherFilesThanApprovedStopsTheRunWithTheDeviation)
{
    scratch.file("work/a.txt", "a\n");
    scratch.file("work/b.txt", "b\n");
    std::string id = prepare({"mkdir first", "cat *.txt", "touch never"}).at("id").get<std::string>();
    // Added between approval and run, so *.txt now matches three files where two were approved.
    scratch.file("work/c.txt", "c\n");

    json::Value result = run(id);
    EXPECT_EQ(result.at("completed"), false);
    // The first step ran before the deviation was found, so files are compared step by step and
    // not for the whole plan up front. The step that deviates is not listed among the steps.
    ASSERT_EQ(result.at("steps").size(), 1u);
    EXPECT_EQ(result.at("steps").at(0).at("command"), "mkdir first");
    std::string reason = "it covers different files now than when you approved it.\n"
                         "approved: cat a.txt b.txt\n"
                         "now:      cat a.txt b.txt c.txt";
    EXPECT_EQ(result.at("deviation"), (json::Value{{"command", "cat *.txt"}, {"reason", reason}}));
    // A halted run keeps what it did so far, so the folder made by the first step can still be
    // undone.
    EXPECT_EQ(result.at("canUndo"), true);
    EXPECT_TRUE(fs::is_directory(work / "first"));
    EXPECT_FALSE(fs::exists(work / "never"));

    std::vector<json::Value> log = audit_log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].at("outcome"), "halted");
    // The log holds the deviation as one string, the command and the reason joined by a line feed,
    // while the reply holds an object.
    EXPECT_EQ(log[0].at("deviation"), "cat *.txt\n" + reason);

    // A halted run uses up its plan too; going on takes a new plan with a new approval.
    auto again = attempt("shell_manifest_run", "manifestId", id);
    EXPECT_EQ(error_of(again), "that plan is no longer waiting for an answer");
    EXPECT_EQ(audit_log().size(), 1u) << "a plan that is not waiting writes no line";
}

TEST_F(ShellManifestRun, PreparationRefusesAPlanAtItsFirstBadCommandAndHoldsNothing)
{
    scratch.file("work/a.txt", "a\n");
    // The second and third commands are both bad, but the error names only the second: checking
    // stops at the first refusal.
    auto refused =
        device.invoke("shell_manifest_prepare",
                      {{"alias", "work"},
                       {"commands", json::Value(std::vector<std::string>{"cat a.txt", "frobnicate x", "cat ../x"})}});
    EXPECT_EQ(error_of(refused), "`frobnicate` is not an allowed command");
    // The alias is checked even when there are no commands to check.
    auto unknown = device.invoke("shell_manifest_prepare",
                                 {{"alias", "elsewhere"}, {"commands", json::Value(std::vector<std::string>{})}});
    EXPECT_EQ(error_of(unknown), "`elsewhere` is not a folder you have granted");

    json::Value empty = prepare({});
    EXPECT_EQ(empty.at("steps"), json::Value::array());
    EXPECT_EQ(empty.at("writes"), false);
    json::Value reading = prepare({"cat a.txt", "cat a.txt"});
    // Repeated commands stay separate steps; they are not merged.
    EXPECT_EQ(reading.at("steps").at(0), reading.at("steps").at(1));
    EXPECT_EQ(reading.at("writes"), false);
    EXPECT_NE(reading.at("id"), empty.at("id"));

    std::string id = reading.at("id").get<std::string>();
    // Discarding a plan that is already gone succeeds, so a repeated discard does no harm.
    for (int time = 0; time < 2; ++time)
        EXPECT_TRUE(attempt("shell_manifest_discard", "manifestId", id));
    EXPECT_EQ(error_of(attempt("shell_manifest_run", "manifestId", id)),
              "that plan is no longer waiting for an answer");

    // An empty plan is valid and completes. Its journal has no entries, which leaves nothing to
    // undo.
    json::Value nothing = run(empty.at("id").get<std::string>());
    EXPECT_EQ(nothing.at("completed"), true);
    EXPECT_EQ(nothing.at("canUndo"), false);
    EXPECT_EQ(audit_log().at(0).at("journal"), (json::Value{{"entries", json::Value::array()}}));
}

TEST_F(ShellManifestRun, RedirectionsSetTheOldFileAsideAndSayWhatTheyWrote)
{
    // The missing line feed matters for the append below: one has to be added first, or the result
    // would be a single line ending in "feedtail".
    scratch.file("work/a.txt", "no final line feed");
    scratch.file("work/out.txt", "old\n");
    json::Value result = run_plan({"ls", "ls > out.txt", "echo tail >> a.txt", "echo hi | wc", "cat a.txt | grep tail",
                                   "cat a.txt > b.txt", "ls |", "grep zzz a.txt > empty.txt"});
    ASSERT_EQ(result.at("completed"), true) << result.dump();
    const json::Value& steps = result.at("steps");
    // The redirected listing must have as many lines as the plain one, so the count comes from
    // step 0 and is not fixed here.
    std::size_t listed = steps.at(0).at("lines").size();
    EXPECT_EQ(steps.at(1).at("lines"), json::Value({"wrote " + std::to_string(listed) + " lines to out.txt"}));
    EXPECT_EQ(content(work / "a.txt"), "no final line feed\ntail\n");
    // Piped output is marked untrusted even when only echo fed the pipe. Step 5 is not, as its
    // reply is just the count of lines written.
    EXPECT_EQ(steps.at(3).at("untrusted"), true);
    EXPECT_EQ(steps.at(4).at("lines"), json::Value({"tail"}));
    EXPECT_EQ(steps.at(5).at("untrusted"), false);
    // A pipe with nothing after it completes without output, and a grep that finds nothing is no
    // failure: the run goes on and the target becomes an empty file.
    EXPECT_EQ(steps.at(6).at("lines"), json::Value::array());
    EXPECT_EQ(steps.at(7).at("lines"), json::Value({"wrote 0 lines to empty.txt"}));
    EXPECT_EQ(content(work / "empty.txt"), "");

    // The journal keeps the order of the changes: the old out.txt is set aside first, then the new
    // one is created. Undo has to go backwards, since the old file can return only once the new
    // one is out of its place.
    json::Value entries = audit_log().at(0).at("journal").at("entries");
    EXPECT_EQ(entries.at(0).at("kind"), "trashed");
    EXPECT_EQ(entries.at(0).at("original"), (work / "out.txt").string());
    EXPECT_EQ(entries.at(1), (json::Value{{"kind", "created"}, {"path", (work / "out.txt").string()}}));
    EXPECT_EQ(content(entries.at(0).at("staged").get<std::string>()), "old\n");
}

TEST_F(ShellManifestRun, ARedirectionOverAPrivateFileKeepsItPrivate)
{
    fs::path appended = scratch.file("work/private.txt", "one\n");
    fs::path replaced = scratch.file("work/replaced.txt", "old\n");
    // The two modes differ on purpose: 0600 for the file appended to, and 0400 for the one
    // replaced, where the new file must end up read-only although the run has just written it.
    fs::permissions(appended, fs::perms::owner_read | fs::perms::owner_write);
    fs::permissions(replaced, fs::perms::owner_read);
    json::Value result = run_plan({"echo two >> private.txt", "echo new > replaced.txt"});
    ASSERT_EQ(result.at("completed"), true) << result.dump();
    EXPECT_EQ(content(appended), "one\ntwo\n");
    EXPECT_EQ(fs::status(appended).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(fs::status(replaced).permissions(), fs::perms::owner_read);
}

TEST_F(ShellManifestRun, NeitherALinkToTheStagingFolderNorAFileWithASecondNameCanBeNamed)
{
    scratch.file("work/.zintra-trash/1700000000000-old.txt", "set aside\n");
    scratch.link("work/to-staging", work / ".zintra-trash");
    fs::path outside = scratch.file("outside.txt", "secret\n");
    // The second name sits inside the granted folder but shares its data with outside.txt, so
    // reading or appending through it would reach a file beyond the grant.
    fs::create_hard_link(outside, work / "hard.txt");
    // The first three steps reach the staging folder through a link whose own name looks harmless;
    // the last two use the hard link. All must fail while preparing, before anything can run.
    for (std::string step : {"rm to-staging/1700000000000-old.txt", "cat to-staging/1700000000000-old.txt",
                             "echo gone > to-staging/1700000000000-old.txt", "cat hard.txt", "echo x >> hard.txt"}) {
        auto prepared = device.invoke("shell_manifest_prepare",
                                      {{"alias", "work"}, {"commands", json::Value(std::vector<std::string>{step})}});
        std::string error = error_of(prepared);
        // The loop covers both kinds of refusal, so either message will do.
        EXPECT_TRUE(error.find("staging folder for deleted items") != std::string::npos ||
                    error.find("more than one hard link") != std::string::npos)
            << step << ": " << error;
    }
    EXPECT_EQ(content(work / ".zintra-trash/1700000000000-old.txt"), "set aside\n");
    EXPECT_EQ(content(outside), "secret\n");
}

}  // namespace
}  // namespace shell_manifests
