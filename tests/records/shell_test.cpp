/*
 * Fixes the JSON form of the shell records: the journal of file changes, the audit lines, and the
 * replies and settings of the terminal. Journal entries, audit events and command outcomes are
 * variants told apart by a tag, which is written first but may stand at other places in an object
 * being read. The tests check reading and exact error texts, then exact output, then that filled
 * records survive being written and read back.
 */
#include "records/shell.hpp"

#include "record_test_support.hpp"

namespace records {
namespace {

using namespace records::testing;

TEST(JournalRecordTest, EntriesAreTaggedByKind)
{
    using Entries = std::vector<JournalEntry>;
    // Covers four shapes: the tag last in an object, two arrays that begin with the tag, and an
    // object whose extra "from" key is ignored because a created entry has no such field.
    EXPECT_EQ(
        read_ok<Journal>(
            R"({"entries": [{"from": "a", "to": "b", "kind": "moved"}, ["created", "p"], ["moved", "x", "y"], {"kind": "created", "path": "q", "from": "z"}]})")
            .entries,
        (Entries{MovedEntry{"a", "b"}, CreatedEntry{"p"}, MovedEntry{"x", "y"}, CreatedEntry{"q"}}));
    // In an array the tag is taken off before counting, so ["trashed", "a"] has length 1 and not
    // 2. An empty array therefore fails for want of a tag, not for its length.
    expect_errors<JournalEntry>({
        {R"({"kind": "moved", "from": "a"})", "missing field `to`"},
        {R"({"kind": "trashed"})", "missing field `original`"},
        {R"({"kind": "trashed", "original": "a"})", "missing field `staged`"},
        {R"(["trashed", "a"])", "invalid length 1, expected struct variant JournalEntry::Trashed with 2 elements"},
        {R"({"path": "a"})", "missing field `kind`"},
        {"[]", "missing field `kind`"},
        {R"("created")", R"(invalid type: string "created", expected internally tagged enum JournalEntry)"},
        {R"({"kind": "created", "path": 1})", "invalid type: integer `1`, expected a string"},
    });
    expect_errors<Journal>({
        {"{}", "missing field `entries`"},
        {R"({"entries": null})", "invalid type: null, expected a sequence"},
        {"[]", "invalid length 0, expected struct Journal with 1 element"},
    });
    // The outer array is the journal itself and the inner one its list of entries, so this is a
    // journal with no entries.
    EXPECT_EQ(read_ok<Journal>("[[]]"), Journal{});
}

TEST(AuditRecordTest, StepsAndFailures)
{
    // The untrusted flag has no default: a step that leaves it out is refused rather than read as
    // false, and the string "true" does not count as a boolean.
    expect_errors<RecordedStep>({
        {R"({"command": "ls", "lines": [], "untrusted": "true"})",
         R"(invalid type: string "true", expected a boolean)"},
        {R"({"command": "ls", "lines": []})", "missing field `untrusted`"},
        {"{}", "missing field `command`"},
        {R"({"command": "ls", "lines": [1], "untrusted": true})", "invalid type: integer `1`, expected a string"},
    });
    EXPECT_EQ(read_error<UndoFailure>("{}"), "missing field `path`");
    EXPECT_EQ(read_error<RunRecord>(R"(["r", 1, "a"])"), "invalid length 3, expected struct RunRecord with 8 elements");
    // Tags are matched with their exact case, and an unknown one is an error.
    EXPECT_EQ(read_error<AuditEvent>(R"({"event": "Run"})"), "unknown variant `Run`, expected `run` or `undone`");
}

TEST(AuditRecordTest, LinesAreWrittenTagFirstAndRoundTrip)
{
    // This record spells its key run_id, while the run result further down writes runId; the two
    // forms must not be mixed up.
    EXPECT_EQ(json::write_text(AuditEvent{UndoneRecord{"r", 5, {}}}),
              R"({"event":"undone","run_id":"r","at":5,"failures":[]})");
    EXPECT_EQ(
        json::write_text(AuditEvent{RunRecord{"r", 1, "a", {}, "completed", std::nullopt, {}}}),
        R"({"event":"run","id":"r","at":1,"alias":"a","steps":[],"outcome":"completed","deviation":null,"journal":{"entries":[]}})");
    // The journal holds one created, one moved and one trashed entry, so the round trip passes
    // through each of these alternatives inside a nested list.
    expect_round_trip(AuditEvent{RunRecord{"r",
                                           1,
                                           "a",
                                           {{"ls", {"x"}, true}},
                                           "halted",
                                           "changed",
                                           {{CreatedEntry{"p"}, MovedEntry{"a", "b"}, TrashedEntry{"o", "s"}}}}});
    expect_round_trip(AuditEvent{UndoneRecord{"r", 5, {{"p", "gone"}}}});
}

TEST(ShellReplyRecordTest, WritesEveryFieldWithNullsForTheMissingOnes)
{
    // Missing values are written as null here, unlike in notes, where they are left out. A reader
    // of the reply can thus count on each key being there.
    EXPECT_EQ(json::write_text(ShellRunResult{.runId = "r"}),
              R"({"runId":"r","completed":false,"steps":[],"deviation":null,"canUndo":false,"auditError":null})");
    EXPECT_EQ(json::write_text(AgentCommandOutcome{RanOutcome{}}), R"({"kind":"ran","output":null,"refused":false})");
    EXPECT_EQ(json::write_text(AgentCommandOutcome{ApprovalRequest{"i", "c", "f", "r", "low", {}}}),
              R"({"kind":"approval","id":"i","command":"c","folder":"f","reason":"r","severity":"low","programs":[]})");
    EXPECT_EQ(json::write_text(TerminalRunOutput{"o"}), R"({"output":"o","exitCode":null})");
    // The enum stands alone as a JSON string, without an object or tag around it.
    EXPECT_EQ(json::write_text(ApprovalOutcome::ran_armed), R"("ran_armed")");
    // The defaults leave the terminal disabled, with no container network and an empty program
    // list. Reading an empty object gives the same settings, so a config without keys turns
    // nothing on.
    EXPECT_EQ(json::write_text(AgentTerminalConfig{}),
              R"({"enabled":false,"backend":"local","dockerNetwork":false,"allowedPrograms":[]})");
    EXPECT_EQ(read_ok<AgentTerminalConfig>("{}"), AgentTerminalConfig{});
    EXPECT_EQ(read_error<GrantedRoot>(R"({"alias": "a", "path": "p"})"), "missing field `grantedAt`");
    expect_round_trip(GrantedRoot{"a", "/p", 1});
    expect_round_trip(PreparedManifest{"i", "a", {{"ls", "ls -la"}}, true});
    // Filled by position, so reordering the struct's members would change what these values mean
    // or stop the test from compiling.
    expect_round_trip(
        ShellRunResult{"r", true, {{"ls", {}, false}}, RunDeviation{"rm", "not approved"}, true, "disk full"});
    expect_round_trip(AgentTerminalStatus{true, "local", {"git"}});
    expect_round_trip(AgentTerminalConfig{true, "docker", true, {"cargo", "git"}});
    // A negative exit code is a real value and must not turn into the null written for a missing
    // one above.
    expect_round_trip(TerminalRunOutput{"o", -1});
}

}  // namespace
}  // namespace records
