/*
 * Runs reading, planning and applying against real files in a scratch folder, with no request
 * layer between. A plan function answers with a change (its command line, output text, target and
 * new content) or with a refusal, and apply_file_change then carries the change out. Reads answer
 * in a single step. Several tests alter the folder between planning and applying, because the
 * second step has to hold its own checks.
 */
#include "agent_files/operations.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>

#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "shell_jail/jail_table.hpp"

namespace {

using namespace agent_files;
using shell_jail_test::ScratchFolder;
namespace fs = std::filesystem;

// Binary mode lets line endings be compared byte for byte. A file that cannot be opened yields an
// empty string, so missing and empty look alike here.
std::string contents(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A success becomes a fixed placeholder, so a test that expected a refusal fails on a plain
// comparison instead of asking a successful answer for its error.
template <class T>
std::string message_of(const Answer<T>& answer)
{
    return answer ? "(no message)" : answer.error();
}

// The text answered, or the message instead.
std::string text_of(const Answer<std::string>& answer) { return answer ? *answer : "message: " + answer.error(); }

class FileOperations : public ::testing::Test {
protected:
    // Declared before `granted`, whose initializer calls it; members are built in declaration
    // order.
    ScratchFolder scratch;
    fs::path granted = scratch.folder("g");
};

TEST_F(FileOperations, ReadsPageThroughTheFileAndSayWhyNothingCanBeRead)
{
    scratch.file("g/five.txt", "one\ntwo\nthree\nfour\nfive\n");
    scratch.folder("g/docs");
    EXPECT_EQ(read_agent_file(granted, "five.txt", {}, {}),
              "   1\tone\n   2\ttwo\n   3\tthree\n   4\tfour\n   5\tfive\n");
    EXPECT_EQ(read_agent_file(granted, "./five.txt", 2, 2), "   2\ttwo\n   3\tthree\n(showing lines 2-3 of 5)\n");
    EXPECT_EQ(read_agent_file(granted, "five.txt", 9, {}), "(offset 9 is past the end of the file; it has 5 lines)");
    EXPECT_EQ(message_of(read_agent_file(granted, "missing.txt", {}, {})),
              "There is no file at `missing.txt` in this folder.");
    EXPECT_EQ(message_of(read_agent_file(granted, "docs", {}, {})),
              "`docs` is a folder, not a file. List it with the terminal instead.");
    // `.` comes down to an empty path inside the grant, so nothing stands between the backticks.
    EXPECT_EQ(message_of(read_agent_file(granted, ".", {}, {})),
              "`` is a folder, not a file. List it with the terminal instead.");
    // Refused for containing `..`, even though this path would lead back to an existing file in
    // the grant.
    EXPECT_EQ(message_of(read_agent_file(granted, "../g/five.txt", {}, {})),
              "refused path `../g/five.txt`: `..` is not allowed; address files from the granted folder down");

    // The bytes 0xFF and 0xFE are never valid in UTF-8. Each is replaced on its own by U+FFFD (EF
    // BF BD), and the read still succeeds.
    scratch.file("g/binary.pdf", std::string("%PDF\xff\xfe\n", 7));
    EXPECT_EQ(read_agent_file(granted, "binary.pdf", {}, {}), "   1\t%PDF\xEF\xBF\xBD\xEF\xBF\xBD\n");
}

TEST_F(FileOperations, AFileOfExactlyTheLimitIsReadAndOneByteMoreIsRefused)
{
    scratch.file("g/limit.txt", std::string(most_file_bytes, 'a'));
    scratch.file("g/over.txt", std::string(most_file_bytes + 1, 'a'));
    auto at_limit = read_agent_file(granted, "limit.txt", {}, {});
    ASSERT_TRUE(at_limit) << at_limit.error();
    // A file within the size limit can still be far over the output cap. Its only line is cut, and
    // there is no later offset to offer.
    EXPECT_TRUE(at_limit->ends_with(" …(line truncated)\n… output capped at 50000 bytes; that line was cut short.\n"));
    EXPECT_EQ(message_of(read_agent_file(granted, "over.txt", {}, {})),
              "`over.txt` is 8388609 bytes, too large to read here (the limit is 8388608).");
    EXPECT_EQ(message_of(plan_file_edit(granted, "over.txt", "a", "b", false)),
              "`over.txt` is too large to edit here (the limit is 8388608 bytes).");
}

TEST_F(FileOperations, APipeInTheFolderIsRefusedInsteadOfWaitedOn)
{
    // Opening a pipe for reading normally blocks until something opens it for writing. Nothing
    // does here, so a plain open would hang the test instead of failing it.
    ASSERT_EQ(::mkfifo((granted / "pipe").c_str(), 0600), 0);
    EXPECT_EQ(message_of(read_agent_file(granted, "pipe", {}, {})), "Could not read `pipe`: it is not a regular file");
}

TEST_F(FileOperations, AWriteCreatesANewFileWithItsFoldersAndNeverOverwrites)
{
    // A last line counts with or without its newline, so `a\nb` and `a\nb\n` both have 2 lines,
    // while empty content has 0.
    struct Case {
        std::string content;
        std::string summary;
    } cases[] = {
        {"", "0 lines, 0 bytes"},
        {"\n", "1 line, 1 byte"},
        {"a\nb", "2 lines, 3 bytes"},
        {"a\nb\n", "2 lines, 4 bytes"},
    };
    for (const Case& c : cases) {
        auto plan = plan_file_write(granted, "counts.txt", c.content);
        ASSERT_TRUE(plan) << plan.error();
        EXPECT_EQ(plan->command, "create counts.txt (" + c.summary + ")");
        EXPECT_EQ(plan->output, "Created `counts.txt` (" + c.summary + ").");
        EXPECT_FALSE(plan->replaces_existing);
    }

    auto plan = plan_file_write(granted, "new/deeper/notes.md", "# Notes\n");
    ASSERT_TRUE(plan) << plan.error();
    EXPECT_EQ(plan->target, granted / "new/deeper/notes.md");
    EXPECT_EQ(text_of(apply_file_change(granted, *plan)), "Created `new/deeper/notes.md` (1 line, 8 bytes).");
    EXPECT_EQ(contents(granted / "new/deeper/notes.md"), "# Notes\n");
    EXPECT_FALSE(fs::exists(granted / ".zintra-trash"));  // a new file replaces nothing

    scratch.folder("g/docs");
    // An ordinary existence check follows links and would call this name free, since its target is
    // missing. The name itself has to count as taken, or a write could go through the link.
    scratch.link("g/dangling", scratch.path() / "g/nowhere.txt");
    for (std::string_view taken : {"new/deeper/notes.md", "docs", "dangling"})
        EXPECT_EQ(message_of(plan_file_write(granted, taken, "x")),
                  "`" + std::string(taken) +
                      "` already exists, and `file_write` never overwrites. Use `file_edit` to change it, or write "
                      "to a different path.");
    // A file that appears between planning and writing is not overwritten either.
    auto late = plan_file_write(granted, "late.txt", "mine");
    scratch.file("g/late.txt", "theirs");
    // The text after the colon is the system's own for EEXIST, not the planner's wording, so the
    // refusal comes from the write step and not from the earlier check.
    EXPECT_EQ(message_of(apply_file_change(granted, *late)), "Could not write `late.txt`: File exists");
    EXPECT_EQ(contents(granted / "late.txt"), "theirs");
}

TEST_F(FileOperations, EditsAreRefusedWithAMessageThatSaysWhatToDoInstead)
{
    scratch.file("g/twice.txt", "x = 1\nx = 1\n");
    scratch.folder("g/docs");
    // The first two cases name a missing file but are told about their texts: the arguments are
    // judged before the file is looked up, and that order decides the message.
    struct Case {
        std::string path, old_text, new_text;
        std::string message;
    } cases[] = {
        {"missing.txt", "", "y",
         "`old_text` was empty, so there is nothing to find in `missing.txt`. Quote the exact "
         "text you want replaced."},
        {"missing.txt", "same", "same", "`old_text` and `new_text` are identical, so `missing.txt` would not change."},
        {"missing.txt", "a", "b", "There is no file at `missing.txt` in this folder. Create it with `file_write`."},
        {"docs", "a", "b", "`docs` is a folder, not a file."},
        {"twice.txt", "y = 2", "y = 3",
         "`old_text` does not appear in `twice.txt`. Run `file_read` on that region and "
         "quote the text back exactly as it is shown, including indentation."},
        {"twice.txt", "x = 1", "x = 2",
         "`old_text` appears 2 times in `twice.txt`, so it does not say which one to "
         "change. Include more of the surrounding lines to make it unique, or pass "
         "`replace_all` if every occurrence should change."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(message_of(plan_file_edit(granted, c.path, c.old_text, c.new_text, false)), c.message) << c.path;

    // Each occurrence removes one line and adds one, so two of them make 4 lines changed. The
    // output shows the first hunk and just counts the rest.
    auto every = plan_file_edit(granted, "twice.txt", "x = 1", "x = 2", true);
    ASSERT_TRUE(every) << every.error();
    EXPECT_EQ(every->command, "edit twice.txt (2 occurrences, 4 lines changed)");
    EXPECT_EQ(every->output, "Edited `twice.txt` (2 occurrences, 4 lines changed).\n@@ line 1 @@\n-x = 1\n+x = 2\n"
                             "… and 1 more occurrence changed the same way.\n");
    EXPECT_EQ(every->content, "x = 2\nx = 2\n");
}

TEST_F(FileOperations, AnEditIsMatchedInTheFilesOwnLineEndingsAndSetsThePreviousVersionAside)
{
    // Each old text uses the line ending its file does not. It still matches, and `after` has the
    // file's own endings throughout, so neither file ends up mixed.
    struct Case {
        std::string file, before, old_text, new_text, after;
    } cases[] = {
        {"crlf.txt", "first\r\nsecond\r\nthird\r\n", "second\nthird", "2nd\n3rd", "first\r\n2nd\r\n3rd\r\n"},
        {"lf.txt", "first\nsecond\nthird\n", "second\r\nthird", "2nd\r\n3rd", "first\n2nd\n3rd\n"},
    };
    for (const Case& c : cases) {
        scratch.file("g/" + c.file, c.before);
        auto plan = plan_file_edit(granted, c.file, c.old_text, c.new_text, false);
        ASSERT_TRUE(plan) << plan.error();
        EXPECT_EQ(plan->command, "edit " + c.file + " (4 lines changed)");
        EXPECT_EQ(text_of(apply_file_change(granted, *plan)),
                  "Edited `" + c.file + "` (4 lines changed).\n@@ line 2 @@\n-second\n-third\n+2nd\n+3rd\n");
        EXPECT_EQ(contents(granted / c.file), c.after) << c.file;
    }
    std::vector<std::string> staged;
    for (const auto& entry : fs::directory_iterator(granted / ".zintra-trash"))
        staged.push_back(contents(entry.path()));
    // Directory order is unspecified. Once sorted, the LF text comes first because `\n` (10) is
    // less than `\r` (13).
    std::ranges::sort(staged);
    EXPECT_EQ(staged, (std::vector<std::string>{"first\nsecond\nthird\n", "first\r\nsecond\r\nthird\r\n"}));
}

TEST_F(FileOperations, NoOperationReachesOutsideTheGrantedFolderThroughALink)
{
    shell_jail_test::LinkLayout layout;
    layout.scratch.file("proj/secret.txt", "secret\n");
    const fs::path& root = layout.granted;
    for (const shell_jail_test::ResolutionCase& c : shell_jail_test::resolution_cases()) {
        // An empty `resolves_to` marks a path that must be refused; the cases that resolve are
        // skipped.
        if (!c.resolves_to.empty())
            continue;
        std::string refusal = shell_jail_test::expected_resolution(c, root);
        EXPECT_EQ(message_of(read_agent_file(root, c.path, {}, {})), refusal);
        EXPECT_EQ(message_of(plan_file_write(root, c.path, "x")), refusal);
        EXPECT_EQ(message_of(plan_file_edit(root, c.path, "secret", "x", false)), refusal);
    }
    EXPECT_EQ(message_of(read_agent_file(root, "sibling/secret.txt", {}, {})),
              "`sibling/secret.txt` resolves outside the granted folder `" + root.string() + "`");
    EXPECT_FALSE(fs::exists(layout.scratch.path() / "elsewhere"));
    EXPECT_EQ(contents(layout.scratch.path() / "proj/secret.txt"), "secret\n");
}

TEST_F(FileOperations, AFileWithASecondNameOrInTheStagingFolderIsNeitherReadNorChanged)
{
    const std::string hard_link = "it has more than one hard link, so it may be a file outside the granted folder";
    fs::path outside = scratch.file("outside.txt", "secret\n");
    // Resolving a path cannot reveal a hard link, as both names are equal and neither points to
    // the other. The link count gives it away.
    fs::create_hard_link(outside, granted / "hard.txt");
    EXPECT_EQ(message_of(read_agent_file(granted, "hard.txt", {}, {})), "refused path `hard.txt`: " + hard_link);
    EXPECT_EQ(message_of(plan_file_edit(granted, "hard.txt", "secret", "changed", false)),
              "refused path `hard.txt`: " + hard_link);

    // A second name given after the change was planned stops it when it is written.
    scratch.file("g/mine.txt", "mine\n");
    auto plan = plan_file_edit(granted, "mine.txt", "mine", "changed", false);
    ASSERT_TRUE(plan) << plan.error();
    // This name is still taken by the first link, and create_hard_link fails on an existing name.
    fs::remove(outside);
    fs::create_hard_link(granted / "mine.txt", outside);
    EXPECT_EQ(message_of(apply_file_change(granted, *plan)), "Could not write `mine.txt`: " + hard_link);
    // Both names share the same data, so a write in place would be visible through this one.
    EXPECT_EQ(contents(outside), "mine\n");

    scratch.file("g/.zintra-trash/1700000000000-old.txt", "set aside\n");
    // Here the staging folder is reached under another name. Refusing on the typed text alone
    // would miss it, so the check has to follow where the path leads.
    scratch.link("g/to-staging", granted / ".zintra-trash");
    const std::string staging = "the staging folder for previous versions is not addressable";
    EXPECT_EQ(message_of(read_agent_file(granted, "to-staging/1700000000000-old.txt", {}, {})),
              "refused path `to-staging/1700000000000-old.txt`: " + staging);
    EXPECT_EQ(message_of(plan_file_write(granted, "to-staging/new.txt", "x")),
              "refused path `to-staging/new.txt`: " + staging);
    EXPECT_EQ(contents(granted / ".zintra-trash/1700000000000-old.txt"), "set aside\n");
}

TEST_F(FileOperations, AFolderSwappedForALinkAfterPlanningGetsNoFolderMadeOutside)
{
    scratch.folder("g/sub");
    scratch.folder("outside");
    auto plan = plan_file_write(granted, "sub/new/deeper/notes.md", "x");
    ASSERT_TRUE(plan) << plan.error();
    // `sub` was a real folder when the change was planned. Missing folders are made while
    // applying, so that step has to notice the link by itself.
    fs::rename(granted / "sub", scratch.path() / "moved");
    scratch.link("g/sub", scratch.path() / "outside");

    EXPECT_EQ(message_of(apply_file_change(granted, *plan)),
              "Could not create the folder for `sub/new/deeper/notes.md`: the path leads through a link");
    EXPECT_TRUE(fs::is_empty(scratch.path() / "outside")) << "a folder was made outside the granted folder";
}

TEST_F(FileOperations, AFolderSwappedForALinkMidwayLeadsNeitherReadsNorWritesOutside)
{
    // "sub" keeps trading places with a link to a folder outside the grant, so
    // it is often a folder when the path is checked and a link when it is opened.
    scratch.file("g/sub/note.txt", "inside\n");
    scratch.file("outside/note.txt", "outside\n");
    scratch.link("g/swap", scratch.path() / "outside");
    std::atomic<bool> done = false;
    std::thread swapper([&] {
        // RENAME_EXCHANGE swaps the two names in one atomic step, so `sub` is either the folder or
        // the link and never missing in between.
        while (!done)
            ::renameat2(AT_FDCWD, (granted / "sub").c_str(), AT_FDCWD, (granted / "swap").c_str(), RENAME_EXCHANGE);
    });
    constexpr int attempts = 2000;
    int answered = 0;
    for (int i = 0; i < attempts; ++i) {
        auto read = read_agent_file(granted, "sub/note.txt", {}, {});
        // A refusal is a fine outcome here. What fails the test is an answer that holds the other
        // file's text.
        EXPECT_TRUE(!read || read->find("outside") == std::string::npos) << "attempt " << i;
        answered += read ? 1 : 0;
        // A fresh name each time, or an earlier write that succeeded would make later plans fail
        // as already existing.
        auto plan = plan_file_write(granted, "sub/new" + std::to_string(i) + ".txt", "x");
        if (plan)
            (void)apply_file_change(granted, *plan);
    }
    // The thread has to stop before the count below, and before `done`, which it reads by
    // reference, goes away.
    done = true;
    swapper.join();
    EXPECT_GT(answered, 0) << "the swapping made every read fail; the test shows nothing";
    // The one entry is the `note.txt` put there above. `outside` itself is not renamed; the link
    // to it is.
    EXPECT_EQ(std::distance(fs::directory_iterator(scratch.path() / "outside"), fs::directory_iterator{}), 1)
        << "a file was written outside the granted folder";
}

}  // namespace
