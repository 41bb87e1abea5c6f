#include <gtest/gtest.h>

#include "shell_jail/containment.hpp"
#include "shell_jail/scratch_folder.hpp"
#include "shell_jail/terminal_folders.hpp"

namespace shell_jail {
namespace {

using shell_jail_test::ScratchFolder;
namespace fs = std::filesystem;

TEST(Containment, ComparesComponentsByteForByte)
{
    EXPECT_TRUE(is_within_folder("/a/b", "/a/b"));
    EXPECT_TRUE(is_within_folder("/a/b", "/a/b/c/d"));
    EXPECT_TRUE(is_within_folder("/a/b/", "/a/b/c"));
    EXPECT_FALSE(is_within_folder("/a/b", "/a/bc"));
    EXPECT_FALSE(is_within_folder("/a/b", "/a"));
    EXPECT_FALSE(is_within_folder("/a/Proj", "/a/proj/x"));
    EXPECT_FALSE(is_within_folder("/a/b", "/a/B"));
}

TEST(Containment, FoldersTooBroadToGrantAreRefusedWithTheirReason)
{
    ScratchFolder scratch;
    fs::path home = scratch.folder("home/me");
    fs::path data = scratch.folder("home/me/.local/share/com.zintra.app");
    ProtectedPlaces places{home, data};
    struct Case {
        fs::path folder;
        std::string_view refusal;  // empty: may be granted
    };
    const Case cases[] = {
        {scratch.folder("home/me/projects"), ""},
        {home, "your home folder is too broad to grant; pick one inside it"},
        {scratch.path() / "home", "that folder contains your home folder, which is too broad"},
        {data, "Zintra's own data folder cannot be granted"},
        {data / "..", "Zintra's own data folder cannot be granted"},
        {scratch.folder("home/me/.local/share/com.zintra.app/sub"), "Zintra's own data folder cannot be granted"},
        {scratch.file("home/me/notes.txt"), "that is not a folder"},
        {scratch.path() / "missing", "that is not a folder"},
        {"/", "a whole drive is too broad to grant"},
        {"/etc", "system folders cannot be granted"},
        {"/usr/share", "system folders cannot be granted"},
        {"/var/tmp", "system folders cannot be granted"},
        {"/proc/self", "system folders cannot be granted"},
        {"/dev", "system folders cannot be granted"},
        {"/lib", "system folders cannot be granted"},
        {"/root", "system folders cannot be granted"},
        {"/run", "system folders cannot be granted"},
    };
    for (const Case& c : cases) {
        fs::path folder = canonical_or_same(c.folder);
        auto verdict = check_folder_grantable(folder, places);
        if (c.refusal.empty())
            EXPECT_TRUE(verdict) << c.folder;
        else
            EXPECT_EQ(verdict ? "" : verdict.error(), c.refusal) << c.folder;
    }
}

TEST(TerminalFolders, ChangesOfDirectoryStayInsideTheGrantAfterLinksAreFollowed)
{
    ScratchFolder scratch;
    fs::path granted = scratch.folder("Proj");
    scratch.folder("Proj/src/app");
    scratch.folder("proj");
    scratch.file("Proj/file.txt");
    scratch.link("Proj/sibling", scratch.path() / "proj");
    scratch.link("Proj/inner", granted / "src");
    scratch.link("Proj/up", scratch.path());

    EXPECT_EQ(resolve_terminal_folder(granted, granted, "src/app").value(), granted / "src/app");
    EXPECT_EQ(resolve_terminal_folder(granted, granted / "src/app", "..").value(), granted / "src");
    EXPECT_EQ(resolve_terminal_folder(granted, granted, "inner").value(), granted / "src");
    EXPECT_EQ(resolve_terminal_folder(granted, granted, "..").error(), "that folder is outside the one you granted");
    EXPECT_EQ(resolve_terminal_folder(granted, granted, "sibling").error(),
              "that folder is outside the one you granted");
    EXPECT_EQ(resolve_terminal_folder(granted, granted, "up/Proj/..").error(),
              "that folder is outside the one you granted");
    EXPECT_EQ(resolve_terminal_folder(granted, granted, "/tmp").error(), "that folder is outside the one you granted");
    EXPECT_EQ(resolve_terminal_folder(granted, granted, "nowhere").error(), "no such folder: nowhere");
    EXPECT_EQ(resolve_terminal_folder(granted, granted, "file.txt").error(), "not a folder: file.txt");
    EXPECT_EQ(resolve_terminal_folder(scratch.path() / "gone", granted, "src")
                  .error()
                  .rfind("granted folder is "
                         "unavailable: ",
                         0),
              0u);

    EXPECT_EQ(describe_terminal_folder(granted, granted / "src/app"), "src/app");
    EXPECT_EQ(describe_terminal_folder(granted, granted), "the granted folder");
    EXPECT_EQ(describe_terminal_folder(granted, scratch.path()), "the granted folder");
}

TEST(TerminalFolders, FindsTheFirstWordThatLeavesTheGrantThroughALink)
{
    ScratchFolder scratch;
    fs::path granted = scratch.folder("Proj");
    scratch.folder("proj");
    scratch.file("secret.txt");
    scratch.file("Proj/notes.txt");
    scratch.link("Proj/sibling", scratch.path() / "proj");
    scratch.link("Proj/out", scratch.path() / "secret.txt");
    scratch.link("Proj/dangling", scratch.path() / "missing/x");

    auto first = [&](std::string_view text) {
        auto parsed = shell_syntax::parse_command_line(text);
        return first_word_leaving(granted, granted, std::get<0>(parsed)).value_or("");
    };
    EXPECT_EQ(first("cat notes.txt new/file.txt -n"), "");
    EXPECT_EQ(first("cat notes.txt out"), "out");
    EXPECT_EQ(first("ls sibling/x"), "sibling/x");
    EXPECT_EQ(first("grep --file=out x"), "--file=out");
    EXPECT_EQ(first("sort < out"), "out");
    EXPECT_EQ(first("echo x > missing/../../secret.txt"), "missing/../../secret.txt");
    EXPECT_EQ(first("cat ../secret.txt"), "../secret.txt");
    EXPECT_EQ(first("cat /etc/passwd"), "/etc/passwd");
    EXPECT_EQ(first("cat dangling"), "dangling");
    scratch.folder("Proj/sub");
    scratch.link("Proj/sub/up", scratch.path() / "secret.txt");
    EXPECT_EQ(first("cd sub && cat up"), "up");
    EXPECT_EQ(first("cat up"), "");
}

}  // namespace
}  // namespace shell_jail
