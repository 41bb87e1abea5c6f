/*
 * Runs the commands that change files against a real temporary folder and checks three results
 * together: the output or refusal text, what is on disk afterwards, and what the journal holds.
 * Commands enter as text through the fixture, which plans them and gives every tool the same
 * journal. Entries therefore pile up over a test, and the sizes and indexes checked depend on the
 * commands run before. Two tests also build a step by hand and run the tool directly, to show that
 * the tool keeps its own rules when planning is skipped.
 */
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "tool_runner.hpp"

namespace {

using records::CreatedEntry;
using records::JournalEntry;
using records::MovedEntry;
using records::TrashedEntry;
using tool_runner::Lines;
namespace fs = std::filesystem;

class FileTools : public tool_runner::GrantedFolder {
protected:
    // Returns the live vector and not a copy, so each check sees whatever the latest command
    // appended.
    std::vector<JournalEntry>& entries() { return journal.entries; }

    // The directory iterator throws when the staging folder does not exist, so call this only
    // after an rm has set something aside. The order of the names is unspecified, which is why the
    // test compares only their count.
    std::vector<std::string> staged_names()
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(root / ".zintra-trash"))
            names.push_back(entry.path().filename().string());
        return names;
    }
};

TEST_F(FileTools, MkdirAndTouchMakeWhatIsMissingAndJournalItOutermostFirst)
{
    // One operand gives one output line, but each folder that had to be made gets its own journal
    // entry, parents before children.
    EXPECT_EQ(lines_of("mkdir a/b/c"), (Lines{"created a/b/c"}));
    EXPECT_EQ(entries(),
              (std::vector<JournalEntry>{CreatedEntry{at("a")}, CreatedEntry{at("a/b")}, CreatedEntry{at("a/b/c")}}));
    EXPECT_EQ(lines_of("touch x/y.txt"), (Lines{"created x/y.txt"}));
    // Three entries from mkdir plus x and x/y.txt make five; touch makes the missing parent and
    // journals it first.
    EXPECT_EQ(entries().size(), 5u);
    EXPECT_EQ(entries()[3], JournalEntry(CreatedEntry{at("x")}));
    EXPECT_EQ(entries()[4], JournalEntry(CreatedEntry{at("x/y.txt")}));
    EXPECT_EQ(lines_of("mkdir"), Lines{});

    // A touch that refreshed an existing file would leave its content alone and show only in the
    // modification time, so that time is read before and after the refusals.
    struct stat before { };
    ::stat(at("x/y.txt").c_str(), &before);
    // The -p option does not turn an existing folder into a success.
    EXPECT_EQ(refusal_of("mkdir -p a"), "`a` already exists, and nothing here overwrites");
    EXPECT_EQ(refusal_of("touch x/y.txt"), "`x/y.txt` already exists, and nothing here overwrites");
    struct stat after { };
    ::stat(at("x/y.txt").c_str(), &after);
    EXPECT_EQ(before.st_mtim.tv_nsec, after.st_mtim.tv_nsec);
    EXPECT_EQ(entries().size(), 5u);
}

TEST_F(FileTools, NothingIsCreatedThroughALinkThatPointsOutOfTheFolder)
{
    devices::TemporaryFolder outside;
    // The target is never created, so the link dangles. A check that followed the link would find
    // nothing there, and a write through it would create the file outside the folder.
    fs::create_symlink(outside.path() / "planted.txt", root / "dangling");
    // As command text the path is refused because of where it resolves; the direct calls below get
    // a different refusal, from the tool itself.
    EXPECT_EQ(refusal_of("touch dangling"),
              fmt::format("`dangling` resolves outside the granted folder `{}`", root.native()));

    // The tools hold to it on their own, whatever reaches them.
    write("a.txt", "content");
    // For cp and mv the last path is the destination, so in all three cases the link is the place
    // to be written.
    for (auto [tool, paths] : {std::pair{"touch", std::vector{root / "dangling"}},
                               std::pair{"cp", std::vector{root / "a.txt", root / "dangling"}},
                               std::pair{"mv", std::vector{root / "a.txt", root / "dangling"}}}) {
        shell_tools::PlannedStep step{.paths = paths, .tool = shell_tools::find_builtin(tool)};
        // The null pointer stands for no piped input. The hand-built step skips rendering and
        // planning, so only the tool's own check can refuse here.
        auto ran = step.tool->run({root, step, journal, nullptr});
        ASSERT_FALSE(ran) << tool;
        EXPECT_EQ(shell_syntax::refusal_text(ran.error()), "`dangling` already exists, and nothing here overwrites");
    }
    EXPECT_FALSE(fs::exists(outside.path() / "planted.txt"));
    // The refused mv must also leave its source in place.
    EXPECT_EQ(content_of("a.txt"), "content");
}

TEST_F(FileTools, MvRenamesOrMovesIntoAFolderAndNeverReplaces)
{
    write("a.txt", "A");
    write("b.txt", "B");
    EXPECT_EQ(refusal_of("mv a.txt b.txt"), "`b.txt` already exists, and nothing here overwrites");
    EXPECT_EQ(content_of("b.txt"), "B");
    EXPECT_EQ(lines_of("rename a.txt c.txt"), (Lines{"a.txt -> c.txt"}));
    // This is the whole journal: the refused mv before it left no entry.
    EXPECT_EQ(entries(), (std::vector<JournalEntry>{MovedEntry{at("a.txt"), at("c.txt")}}));

    // The folder sub does not exist yet. Several sources cannot share one new name, so this is
    // refused rather than creating the folder.
    EXPECT_EQ(refusal_of("mv b.txt c.txt sub"),
              "could not read the command: moving several files needs an existing folder as the destination");
    // Made directly on disk, so this folder adds no journal entry.
    fs::create_directory(root / "sub");
    EXPECT_EQ(lines_of("mv b.txt c.txt sub"), (Lines{"b.txt -> sub/b.txt", "c.txt -> sub/c.txt"}));
    // The file c.txt is the former a.txt, so its content is still A after two moves.
    EXPECT_EQ(content_of("sub/c.txt"), "A");
    EXPECT_EQ(refusal_of("mv gone.txt x"), "it could not be carried out: `gone.txt` is not there any more");
    EXPECT_EQ(refusal_of("mv only"), "could not read the command: needs at least a source and a destination");
    // Neither deep nor deep/er exists; the move makes the missing parents, and its MovedEntry is
    // the last one written.
    EXPECT_EQ(lines_of("mv sub/b.txt deep/er/b.txt"), (Lines{"sub/b.txt -> deep/er/b.txt"}));
    EXPECT_EQ(entries().back(), JournalEntry(MovedEntry{at("sub/b.txt"), at("deep/er/b.txt")}));
}

TEST_F(FileTools, CpCopiesFilesAndWholeFoldersButNotLinksOrIntoItself)
{
    write("src/one.txt", "1");
    write("src/inner/two.txt", "2");
    // The link points to a file inside the granted folder and is still left out of the copy, so
    // links are skipped wherever they lead.
    fs::create_symlink(root / "src" / "one.txt", root / "src" / "link");
    EXPECT_EQ(lines_of("cp -r src dst"), (Lines{"src => dst"}));
    // A folder comes before its contents and siblings go by name, so inner and its file precede
    // one.txt. The skipped link has no entry.
    EXPECT_EQ(entries(),
              (std::vector<JournalEntry>{CreatedEntry{at("dst")}, CreatedEntry{at("dst/inner")},
                                         CreatedEntry{at("dst/inner/two.txt")}, CreatedEntry{at("dst/one.txt")}}));
    // Reading the status of the link itself catches a copied link even if its target were missing.
    EXPECT_FALSE(fs::exists(fs::symlink_status(root / "dst" / "link")));
    EXPECT_EQ(content_of("dst/inner/two.txt"), "2");

    write("a.txt", "a");
    fs::create_directory(root / "sub");
    EXPECT_EQ(lines_of("cp a.txt sub"), (Lines{"a.txt => sub/a.txt"}));
    EXPECT_EQ(refusal_of("cp a.txt sub"), "`sub/a.txt` already exists, and nothing here overwrites");
    EXPECT_EQ(refusal_of("cp src src/copy"), "could not read the command: a folder cannot be copied into itself");
    // The destination would lie inside the folder being copied, just like src/copy inside src, so
    // the copy would feed on its own output.
    EXPECT_EQ(refusal_of("cp . backup"), "could not read the command: a folder cannot be copied into itself");
    // Nothing ever writes to this FIFO, so an ordinary blocking open for reading would hang the
    // test; the file kind has to be noticed without waiting.
    ASSERT_EQ(::mkfifo((root / "pipe").c_str(), 0600), 0);
    EXPECT_EQ(refusal_of("cp pipe copied"), "it could not be carried out: it is not a regular file");
    EXPECT_FALSE(fs::exists(root / "backup"));
}

TEST_F(FileTools, RmSetsEverythingAsideAndKeepsWhatWasDoneBeforeAFailure)
{
    write("notes/a.txt", "a");
    write("b.txt", "b");
    EXPECT_EQ(lines_of("rm notes"), (Lines{"deleted notes (recoverable)"}));
    ASSERT_EQ(entries().size(), 1u);
    // This reference points into the journal's vector. The next command may append and move the
    // elements, so it is used only before that.
    const auto& trashed = std::get<TrashedEntry>(entries()[0]);
    EXPECT_EQ(trashed.original, at("notes"));
    // The staged name puts something and a dash in front of the original name; only the ending is
    // fixed by this test.
    EXPECT_TRUE(fs::path(trashed.staged).filename().string().ends_with("-notes"));
    EXPECT_EQ(fs::path(trashed.staged).parent_path(), root / ".zintra-trash");
    EXPECT_TRUE(fs::exists(fs::path(trashed.staged) / "a.txt"));
    EXPECT_FALSE(fs::exists(root / "notes"));

    // Operands are handled in order: b.txt is already set aside when gone.txt fails, and it stays
    // there with its journal entry. Nothing is rolled back, so a refusal does not mean that
    // nothing changed.
    EXPECT_EQ(refusal_of("rm b.txt gone.txt"), "it could not be carried out: `gone.txt` is not there");
    EXPECT_EQ(entries().size(), 2u);
    EXPECT_FALSE(fs::exists(root / "b.txt"));
    EXPECT_EQ(staged_names().size(), 2u);
    // An rm without operands is refused, whereas mkdir without operands succeeds with no output.
    EXPECT_EQ(refusal_of("rmdir"), "could not read the command: nothing given to delete");
    EXPECT_EQ(refusal_of("del ."), "could not read the command: the granted folder itself cannot be deleted");
    EXPECT_EQ(refusal_of("erase .zintra-trash"),
              "refused path `.zintra-trash`: the staging folder for deleted items is not addressable");

    // The tool checks the folder itself again, whatever reached it.
    shell_tools::PlannedStep step{.paths = {root}, .tool = shell_tools::find_builtin("rm")};
    auto removed = step.tool->run({root, step, journal, nullptr});
    ASSERT_FALSE(removed);
    EXPECT_EQ(shell_syntax::refusal_text(removed.error()),
              "could not read the command: the granted folder itself cannot be deleted");
}

}  // namespace
