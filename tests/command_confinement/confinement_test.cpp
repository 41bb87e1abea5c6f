/*
 * Checks that a thread confined to one folder can work there and read system programs, while files
 * elsewhere are refused. Needs a kernel with Landlock and is skipped without it.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "command_confinement/confinement.hpp"
#include "shell_jail/scratch_folder.hpp"

namespace command_confinement {
namespace {

// The errno of opening the file, 0 when it opened.
int open_error(const std::filesystem::path& file, int flags)
{
    // The mode 0600 counts only when O_CREAT makes a new file.
    int fd = ::open(file.c_str(), flags | O_CLOEXEC, 0600);
    if (fd < 0)
        return errno;
    ::close(fd);
    return 0;
}

TEST(ConfinedThread, ReachesOnlyItsGrantWhileTheRestOfTheProgramIsUnchanged)
{
    Confinement confinement = detect_confinement();
    if (confinement.kind != ConfinementKind::landlock)
        GTEST_SKIP() << "no Landlock on this kernel";
    shell_jail_test::ScratchFolder scratch;
    std::filesystem::path granted = scratch.folder("granted");
    std::filesystem::path outside = scratch.file("outside.txt", "secret");
    scratch.file("granted/inside.txt", "mine");

    // Landlock limits can't be lifted from a thread once set, so they go on a thread that ends
    // with the test.
    std::thread confined([&] {
        // A failure here leaves only this lambda; the checks after the join still run.
        ASSERT_TRUE(confine_this_thread(confinement, {granted}));
        EXPECT_EQ(open_error(granted / "inside.txt", O_RDWR), 0);
        EXPECT_EQ(open_error(granted / "new.txt", O_WRONLY | O_CREAT), 0);
        EXPECT_EQ(open_error(outside, O_RDONLY), EACCES);
        EXPECT_EQ(open_error(scratch.path() / "made-outside.txt", O_WRONLY | O_CREAT), EACCES);
        EXPECT_EQ(open_error("/usr/bin/env", O_RDONLY), 0);  // the system's programs stay readable
        EXPECT_EQ(open_error("/etc/shadow", O_RDONLY), EACCES);
    });
    // The test's own thread was never confined, so the file refused inside opens again here.
    confined.join();
    EXPECT_EQ(open_error(outside, O_RDONLY), 0);
    EXPECT_FALSE(std::filesystem::exists(scratch.path() / "made-outside.txt"));
}

}  // namespace
}  // namespace command_confinement
