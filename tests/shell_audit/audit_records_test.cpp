/*
 * Checks the two logs kept as one JSON object per line: terminal decisions in
 * agent_terminal_audit.jsonl and shell runs or undos in shell_audit.jsonl. Records are appended in
 * a scratch folder and the file is compared byte for byte, so key order, escaping and left-out
 * fields are all part of the format. Failing writes must leave no file behind, and the reader is
 * fed hand-written lines to show which departures from the format it accepts.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "shell_audit/journal.hpp"
#include "shell_audit/terminal_audit.hpp"
#include "shell_jail/scratch_folder.hpp"

namespace shell_audit {
namespace {

using namespace records;

using shell_jail_test::ScratchFolder;

std::string read_file(const std::filesystem::path& path)
{
    // A file that cannot be opened reads as an empty string, so a log that was not written shows
    // up as a failed comparison.
    std::ifstream file(path);
    return {std::istreambuf_iterator<char>(file), {}};
}

TEST(TerminalAudit, WritesOneCompactLinePerDecisionCreatingTheFolder)
{
    ScratchFolder scratch;
    // Neither folder level exists yet, so the first write has to create both.
    std::filesystem::path data = scratch.path() / "missing/data";
    write_terminal_audit_record(data, {.at = 1,
                                       .streamId = "s",
                                       .folder = "work",
                                       .command = "echo \"a\\b\"\nls",
                                       .decision = ApprovalOutcome::rejected});
    // An exit code of 0 is written, since only an empty optional drops the key; a false timedOut
    // is left out.
    write_terminal_audit_record(data, {2, "s", "work", "ls", ApprovalOutcome::ran_read, 0, false});
    write_terminal_audit_record(data, {3, "s", "work", "sleep", ApprovalOutcome::approved, std::nullopt, true});
    write_terminal_audit_record(data, {.at = 4,
                                       .streamId = "s",
                                       .folder = "work",
                                       .command = "x",
                                       .decision = ApprovalOutcome::ran_armed,
                                       .exitCode = -2});
    EXPECT_EQ(read_file(data / "agent_terminal_audit.jsonl"),
              "{\"at\":1,\"streamId\":\"s\",\"folder\":\"work\",\"command\":\"echo \\\"a\\\\b\\\"\\nls\","
              "\"decision\":\"rejected\"}\n"
              "{\"at\":2,\"streamId\":\"s\",\"folder\":\"work\",\"command\":\"ls\",\"decision\":\"ran_read\","
              "\"exitCode\":0}\n"
              "{\"at\":3,\"streamId\":\"s\",\"folder\":\"work\",\"command\":\"sleep\",\"decision\":\"approved\","
              "\"timedOut\":true}\n"
              "{\"at\":4,\"streamId\":\"s\",\"folder\":\"work\",\"command\":\"x\",\"decision\":\"ran_armed\","
              "\"exitCode\":-2}\n");
}

TEST(TerminalAudit, AFolderThatCannotBeMadeCostsOnlyTheLine)
{
    ScratchFolder scratch;
    // A plain file stands where a parent folder is needed, so creating blocker/data fails. The
    // call must still return normally, as an exception would fail the test.
    scratch.file("blocker");
    write_terminal_audit_record(
        scratch.path() / "blocker/data",
        {.at = 1, .streamId = "s", .folder = "a", .command = "ls", .decision = ApprovalOutcome::declined});
    EXPECT_FALSE(std::filesystem::exists(scratch.path() / "blocker/data"));
}

TEST(ShellAudit, APathThatIsNotUtf8WritesNoLine)
{
    ScratchFolder scratch;
    // The byte 0xFF occurs nowhere in valid UTF-8, so this path has no JSON form.
    RunRecord run{"r", 1, "a", {}, "halted", std::nullopt, Journal{{CreatedEntry{"bad\xff"}}}};
    EXPECT_EQ(append_shell_audit_event(scratch.path(), run).error(), "path contains invalid UTF-8 characters");
    EXPECT_FALSE(std::filesystem::exists(scratch.path() / "shell_audit.jsonl"));
    ASSERT_TRUE(append_shell_audit_event(scratch.path(), UndoneRecord{"r", 6, {{"/w/a", "gone"}}}));
    EXPECT_EQ(
        read_file(scratch.path() / "shell_audit.jsonl"),
        "{\"event\":\"undone\",\"run_id\":\"r\",\"at\":6,\"failures\":[{\"path\":\"/w/a\",\"reason\":\"gone\"}]}\n");
}

TEST(ShellAudit, LinesAreReadStrictly)
{
    // The event key comes last here, so the reader may not rely on its position.
    auto run = read_audit_event(R"({"id":"r","at":1,"alias":"a","steps":[],"outcome":"completed",)"
                                R"("journal":{"entries":[]},"event":"run"})");
    ASSERT_TRUE(run) << run.error();
    // A missing deviation reads as empty, while a missing journal is refused below.
    EXPECT_EQ(std::get<RunRecord>(*run).deviation, std::nullopt);
    EXPECT_TRUE(std::get<RunRecord>(*run).journal.entries.empty());
    // An unknown key is ignored beside run_id, but cannot stand in for it on the next line.
    EXPECT_TRUE(read_audit_event(R"({"event":"undone","run_id":"r","runId":"x","at":1,"failures":[]})"));
    EXPECT_FALSE(read_audit_event(R"({"event":"undone","runId":"r","at":1,"failures":[]})"));
    // The event name is matched by case: "Run" is not "run".
    EXPECT_FALSE(read_audit_event(R"({"event":"Run","id":"r","at":1,"alias":"a","steps":[],"outcome":"c",)"
                                  R"("journal":{"entries":[]}})"));
    EXPECT_FALSE(read_audit_event(R"({"event":"run","id":"r","at":1,"alias":"a","steps":[],"outcome":"c"})"));
    EXPECT_FALSE(read_audit_event(R"({"event":"undone","run_id":"r","at":1.5,"failures":[]})"));
    EXPECT_FALSE(read_audit_event(R"({"event":"undone","run_id":"r","run_id":"s","at":1,"failures":[]})"));
    EXPECT_FALSE(read_audit_event(R"({"run_id":"r","at":1,"failures":[]})"));
}

}  // namespace
}  // namespace shell_audit
