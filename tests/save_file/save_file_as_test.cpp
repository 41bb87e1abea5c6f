/*
 * Runs the save command against a fake dialog and a real temporary folder, then looks at the
 * answer, the recorded dialog requests and what is on disk. A test sets the path the dialog will
 * answer before it calls `save`, since the answer is needed during that call. Some tests call the
 * atomic file writer directly, to check links and read-only folders without a dialog. The last one
 * goes through the command table, where arguments are still JSON.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "atomic_file/atomic_file.hpp"
#include "platform/file_dialog/fake_file_dialogs.hpp"
#include "save_file/commands.hpp"
#include "save_file/save_file_as.hpp"
#include "temporary_folder/temporary_folder.hpp"

namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class SaveFileTest : public ::testing::Test {
protected:
    temporary_folder::TemporaryFolder temporary{"zintra-save"};  // removed after the teardown

    void SetUp() override
    {
        folder = temporary.path();
        dialogs = std::make_shared<platform::FakeFileDialogs>();
    }

    // The fake is shared with the code under test, so its recorded requests can be read after the
    // call.
    command::CommandResult save(std::string name, std::vector<std::uint8_t> bytes)
    {
        return save_file::save_file_as({dialogs}, std::move(name), std::move(bytes));
    }
    std::size_t files_in_folder()
    {
        // Counts direct entries, folders included, without descending; a default-made iterator
        // marks the end.
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), {}));
    }

    fs::path folder;
    std::shared_ptr<platform::FakeFileDialogs> dialogs;
};

TEST_F(SaveFileTest, WritesTheBytesAndAnswersThePath)
{
    auto target = folder / "notes.md";
    dialogs->next_path = target.string();
    // The bytes include a zero and 255, which text handling would cut short or alter. The folder
    // part of the name must not reach the dialog.
    auto answer = save("exports/notes.md", {'h', 'i', 0, 255});
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ(*answer, json::Value(target.string()));
    // The length is given because the literal holds a zero byte, at which a plain C string would
    // end after "hi".
    EXPECT_EQ(read_file(target), std::string("hi\0\xff", 4));

    ASSERT_EQ(dialogs->requests.size(), 1u);
    EXPECT_EQ(dialogs->requests[0].suggested_name, "notes.md");
    ASSERT_EQ(dialogs->requests[0].filters.size(), 1u);
    EXPECT_EQ(dialogs->requests[0].filters[0].label, "MD");
}

TEST_F(SaveFileTest, CancelAnswersNullAndWritesNothing)
{
    // No `next_path` is set, which the fake treats as a cancelled dialog. Cancelling is a success
    // with a null answer, not an error.
    auto answer = save("a.csv", {'x'});
    ASSERT_TRUE(answer);
    EXPECT_TRUE(answer->is_null());
    EXPECT_EQ(files_in_folder(), 0u);
}

TEST_F(SaveFileTest, DialogThatNeverAnswersIsAnError)
{
    // Unlike a cancel, a dropped answer must come back as an error, so the caller can tell the two
    // apart.
    dialogs->drop_answer = true;
    auto answer = save("a.csv", {'x'});
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error(), "the save dialog closed unexpectedly");
}

TEST_F(SaveFileTest, EmptyBytesWriteAnEmptyFile)
{
    auto target = folder / "empty.bin";
    dialogs->next_path = target.string();
    // An empty name falls back to "download", and with no extension there is no filter to offer.
    auto answer = save("", {});
    ASSERT_TRUE(answer);
    EXPECT_EQ(dialogs->requests[0].suggested_name, "download");
    EXPECT_TRUE(dialogs->requests[0].filters.empty());
    EXPECT_TRUE(fs::exists(target));
    EXPECT_EQ(fs::file_size(target), 0u);
}

TEST_F(SaveFileTest, ReplacesAnExistingFileWholeAndKeepsItsPermissions)
{
    auto target = folder / "data.csv";
    // The old content is longer than the new, so a write that did not truncate or replace would
    // leave a tail behind "new".
    std::ofstream(target) << "an older and much longer content";
    // Set explicitly, so the later comparison does not depend on the process umask.
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
    dialogs->next_path = target.string();
    ASSERT_TRUE(save("data.csv", {'n', 'e', 'w'}));
    EXPECT_EQ(read_file(target), "new");
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(files_in_folder(), 1u) << "no temporary file is left behind";
}

TEST_F(SaveFileTest, FailedWriteLeavesTheExistingFileIntact)
{
    // A target that is a folder cannot be replaced; a target in a missing folder cannot
    // be created. Neither leaves anything behind.
    auto occupied = folder / "taken";
    fs::create_directories(occupied);
    // A folder with something in it also shows that the failed replacement did not empty it.
    std::ofstream(occupied / "inside.txt") << "keep me";
    dialogs->next_path = occupied.string();
    auto answer = save("taken", {'x'});
    ASSERT_FALSE(answer);
    EXPECT_TRUE(answer.error().starts_with("could not write the file: ")) << answer.error();
    EXPECT_EQ(read_file(occupied / "inside.txt"), "keep me");

    // The parent does not exist, and the save must not create it.
    dialogs->next_path = (folder / "missing" / "a.txt").string();
    answer = save("a.txt", {'x'});
    ASSERT_FALSE(answer);
    EXPECT_TRUE(answer.error().starts_with("could not write the file: ")) << answer.error();
    // The one entry is `taken`; neither a temporary file nor the folder `missing` was added.
    EXPECT_EQ(files_in_folder(), 1u);
}

TEST_F(SaveFileTest, ReadOnlyFolderKeepsTheOldFile)
{
    // Permission bits do not stop root, so the write would succeed and the check below would fail.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes into read-only folders";
    auto target = folder / "old.txt";
    std::ofstream(target) << "old";
    // Without write permission no new file can be created next to the old one, although the old
    // file itself is still writable.
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    auto written = atomic_file::replace_file(target.string(), std::vector<std::uint8_t>{'n'});
    // Restored before the assertion, which returns on failure; otherwise the folder could stay
    // read-only when the fixture removes it.
    fs::permissions(folder, fs::perms::owner_all);
    ASSERT_FALSE(written);
    EXPECT_EQ(read_file(target), "old");
}

TEST_F(SaveFileTest, WritesThroughALinkInsteadOfReplacingIt)
{
    auto real = folder / "real.txt";
    std::ofstream(real) << "old";
    auto link = folder / "link.txt";
    fs::create_symlink(real, link);
    // The link must stay a link and its target take the new bytes; renaming a new file over the
    // link's own path would fail both checks.
    ASSERT_TRUE(atomic_file::replace_file(link.string(), std::vector<std::uint8_t>{'n', 'e', 'w'}));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(read_file(real), "new");
}

TEST(SaveFileCommand, BytesOutsideZeroTo255AreAnArgumentError)
{
    auto entries = save_file::commands();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, "save_file_as");
    EXPECT_EQ(entries[0].execution, command::Execution::async);
    command::ManagedState state;
    auto dialogs = std::make_shared<platform::FakeFileDialogs>();
    state.manage<platform::FileDialogs>(dialogs);
    command::AppHandle handle;
    handle.state = &state;
    // 256 is one above the largest byte. It must be refused rather than wrapped to 0.
    json::Value args = {{"name", "a.txt"}, {"bytes", {1, 256}}};
    auto answer = entries[0].run({"save_file_as", args, "main", handle});
    ASSERT_FALSE(answer);
    EXPECT_TRUE(answer.error().starts_with("invalid args `bytes` for command `save_file_as`")) << answer.error();
    // Arguments are checked before a dialog is shown, so nobody picks a path for a save that
    // cannot happen.
    EXPECT_TRUE(dialogs->requests.empty());
}

}  // namespace
