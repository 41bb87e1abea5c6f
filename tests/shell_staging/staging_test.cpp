/*
 * Exercises the two ways of keeping an item before it is changed or removed: copying a file's
 * previous version into the `.zintra-trash` folder of the granted folder, and moving an item there
 * whole with a journal entry. Entry names consist of a moment, a counter if needed, and the
 * original name, with free_entry finding one that is not taken. Failures come back as values, as
 * plain text from the copy and as a refusal from the move. The tests use real files in temporary
 * folders of their own.
 */
#include "shell_staging/staging.hpp"

#include "devices/temporary_home.hpp"
#include "text/utf8.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

// Binary mode keeps the bytes unchanged. A file that cannot be opened reads as an empty string and
// not as an error, so compare the result with text that is not empty.
std::string content_of(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(StagingFolder, APreviousVersionIsCopiedAsideAndTheFileStays)
{
    devices::TemporaryFolder granted;
    fs::create_directories(granted.path() / "a" / "b");
    fs::path file = granted.path() / "a" / "b" / "notes.txt";
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before it is copied. Keeping a named stream open here could leave the copy empty.
    std::ofstream(file) << "first";
    ASSERT_TRUE(shell_staging::set_aside_previous_version(granted.path(), file));
    std::ofstream(file) << "second";
    ASSERT_TRUE(shell_staging::set_aside_previous_version(granted.path(), file));

    std::vector<std::string> entries;
    for (const auto& entry : fs::directory_iterator(granted.path() / ".zintra-trash"))
        entries.push_back(entry.path().filename().string());
    // A directory iterator promises no order, so the names are sorted before use.
    std::ranges::sort(entries);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(content_of(file), "second");
    std::vector<std::string> contents;
    for (const auto& name : entries) {
        EXPECT_TRUE(name.ends_with("-notes.txt")) << name;
        contents.push_back(content_of(granted.path() / ".zintra-trash" / name));
    }
    // Name order need not be the order of the copies. If both fall in the same moment, the second
    // gets a counter, and `-1-notes.txt` sorts before `-notes.txt`.
    std::ranges::sort(contents);
    EXPECT_EQ(contents, (std::vector<std::string>{"first", "second"}));
}

TEST(StagingFolder, ATakenNameGetsTheNextCounterAfterTheMoment)
{
    devices::TemporaryFolder staging;
    EXPECT_EQ(shell_staging::free_entry(staging.path(), 1765000000000, "a.txt"),
              staging.path() / "1765000000000-a.txt");
    std::ofstream(staging.path() / "1765000000000-a.txt") << "x";
    std::ofstream(staging.path() / "1765000000000-1-a.txt") << "x";
    // The plain name and counter 1 are both taken by now, so 2 is the first one free.
    EXPECT_EQ(shell_staging::free_entry(staging.path(), 1765000000000, "a.txt"),
              staging.path() / "1765000000000-2-a.txt");
}

TEST(StagingFolder, AnItemWhoseNameIsNearTheLongestIsSetAsideUnderAShortenedName)
{
    devices::TemporaryFolder granted;
    // 250 bytes, ending in two-byte characters, so a cut could fall inside one.
    std::string name = std::string(240, 'n') + "éééé.t";
    // 240 letters, four characters of two bytes and `.t` make 240 + 8 + 2 = 250 bytes. A prefix
    // such as `1765000000000-` adds 14 and gives 264, more than the 255 bytes checked below, so
    // the name has to be cut.
    ASSERT_EQ(name.size(), 250u);
    std::ofstream(granted.path() / name) << "long";
    records::Journal journal;
    // The first round moves the file away, so each round writes it again. The second round shows
    // that a shortened name can be set aside again beside an earlier one.
    for (int time = 0; time < 2; ++time) {
        std::ofstream(granted.path() / name) << "long";
        auto staged = shell_staging::set_aside_item(granted.path(), granted.path() / name, journal);
        ASSERT_TRUE(staged) << shell_syntax::refusal_text(staged.error());
        std::string entry = staged->filename().string();
        EXPECT_LE(entry.size(), 255u);
        EXPECT_EQ(content_of(*staged), "long");
        // A cut by bytes alone could split one of the two-byte characters and leave an invalid
        // name.
        EXPECT_TRUE(text::is_valid_utf8(entry)) << entry;
    }
}

TEST(StagingFolder, FailuresSayWhatCouldNotBeDone)
{
    devices::TemporaryFolder granted;
    auto missing = shell_staging::set_aside_previous_version(granted.path(), granted.path() / "missing.txt");
    ASSERT_FALSE(missing);
    // Only the start is compared, since the rest is the detail of the particular failure.
    EXPECT_TRUE(missing.error().starts_with("could not set the previous version aside: ")) << missing.error();

    // A file where the staging folder should be.
    devices::TemporaryFolder other;
    std::ofstream(other.path() / ".zintra-trash") << "x";
    std::ofstream(other.path() / "f.txt") << "x";
    auto blocked = shell_staging::set_aside_previous_version(other.path(), other.path() / "f.txt");
    ASSERT_FALSE(blocked);
    EXPECT_TRUE(blocked.error().starts_with("could not set the previous version aside: ")) << blocked.error();
}

TEST(StagingFolder, AnItemIsMovedAsideWholeAndJournaled)
{
    devices::TemporaryFolder granted;
    fs::create_directories(granted.path() / "notes" / "deep");
    std::ofstream(granted.path() / "notes" / "deep" / "a.txt") << "a";
    records::Journal journal;
    auto staged = shell_staging::set_aside_item(granted.path(), granted.path() / "notes", journal);
    ASSERT_TRUE(staged);
    EXPECT_EQ(staged->parent_path(), granted.path() / ".zintra-trash");
    EXPECT_TRUE(staged->filename().string().ends_with("-notes")) << *staged;
    // Reading a nested file shows that the folder moved with its contents.
    EXPECT_EQ(content_of(*staged / "deep" / "a.txt"), "a");
    EXPECT_FALSE(fs::exists(granted.path() / "notes"));
    // The entry pairs the original path with the staged one, in that order, which is what moving
    // the item back would take.
    EXPECT_EQ(journal.entries, (std::vector<records::JournalEntry>{
                                   records::TrashedEntry{(granted.path() / "notes").native(), staged->native()}}));

    auto missing = shell_staging::set_aside_item(granted.path(), granted.path() / "gone", journal);
    ASSERT_FALSE(missing);
    EXPECT_EQ(shell_syntax::refusal_text(missing.error()), "it could not be carried out: No such file or directory");
    // A move that failed adds no entry, so the journal lists only items that really were moved.
    EXPECT_EQ(journal.entries.size(), 1u);
}

TEST(StagingFolder, AStagingFolderThatIsALinkIsNeverWrittenThrough)
{
    devices::TemporaryFolder granted;
    devices::TemporaryFolder elsewhere;
    // The link leads to an existing, writable folder, so following it would succeed. The refusal
    // can therefore only come from noticing the link itself.
    fs::create_directory_symlink(elsewhere.path(), granted.path() / ".zintra-trash");
    std::ofstream(granted.path() / "f.txt") << "x";
    records::Journal journal;
    auto item = shell_staging::set_aside_item(granted.path(), granted.path() / "f.txt", journal);
    ASSERT_FALSE(item);
    // This is the system's text for ELOOP, the error that opening a link with O_NOFOLLOW gives on
    // Linux.
    EXPECT_EQ(shell_syntax::refusal_text(item.error()),
              "it could not be carried out: Too many levels of symbolic links");
    auto version = shell_staging::set_aside_previous_version(granted.path(), granted.path() / "f.txt");
    ASSERT_FALSE(version);
    EXPECT_EQ(version.error(), "could not prepare the staging folder: Too many levels of symbolic links");
    // Checked after both functions have run: nothing arrived behind the link, the source file is
    // still in place, and the journal is empty.
    EXPECT_TRUE(fs::is_empty(elsewhere.path()));
    EXPECT_TRUE(fs::exists(granted.path() / "f.txt"));
    EXPECT_TRUE(journal.entries.empty());
}

}  // namespace
