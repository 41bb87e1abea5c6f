/*
 * Checks the decisions that keep paths within a granted folder: how paths are compared, which
 * folders may be granted, where a change of directory leads, and which word of a command line
 * leaves the grant. The tests that depend on the disk build their folders and links in a
 * ScratchFolder first, since the answers change with what exists there. Their tables then run
 * through expect_each with a function that turns success and refusal alike into text, so both fit
 * in one expected column.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "case_table/case_table.hpp"
#include "shell_jail/containment.hpp"
#include "shell_jail/scratch_folder.hpp"
#include "shell_jail/terminal_folders.hpp"

namespace shell_jail {
namespace {

using shell_jail_test::ScratchFolder;
namespace fs = std::filesystem;

TEST(Containment, ComparesComponentsByteForByte)
{
    using FolderAndPath = std::pair<fs::path, fs::path>;
    // A folder is within itself, and a trailing slash changes nothing. "/a/bc" begins with the
    // text "/a/b" but its second component differs, so a plain prefix comparison would get it
    // wrong.
    const case_table::Case<FolderAndPath, bool> cases[] = {
        {{"/a/b", "/a/b"}, true},   {{"/a/b", "/a/b/c/d"}, true}, {{"/a/b/", "/a/b/c"}, true},
        {{"/a/b", "/a/bc"}, false}, {{"/a/b", "/a"}, false},      {{"/a/Proj", "/a/proj/x"}, false},
        {{"/a/b", "/a/B"}, false},
    };
    case_table::expect_each([](const FolderAndPath& c) { return is_within_folder(c.first, c.second); }, cases);
}

TEST(Containment, FoldersTooBroadToGrantAreRefusedWithTheirReason)
{
    ScratchFolder scratch;
    fs::path home = scratch.folder("home/me");
    fs::path data = scratch.folder("home/me/.local/share/com.zintra.app");
    // The data folder lies under the home folder, so the two rules meet: home/me/projects may be
    // granted, but `data / ".."`, which is home/me/.local/share, is refused because it contains
    // the data folder.
    ProtectedPlaces places{home, data};
    // The refusal's reason; empty: the folder may be granted.
    const case_table::Case<fs::path, std::string_view> cases[] = {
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
    case_table::expect_each(
        [&](const fs::path& folder) {
            auto verdict = check_folder_grantable(canonical_or_same(folder), places);
            // Success becomes the empty string, which the table uses for a folder that may be
            // granted.
            return verdict ? std::string() : verdict.error();
        },
        cases);
}

TEST(TerminalFolders, ChangesOfDirectoryStayInsideTheGrantAfterLinksAreFollowed)
{
    ScratchFolder scratch;
    // "Proj" and "proj" must be two folders, so this needs a file system that tells case apart.
    // Otherwise the `sibling` link would lead back into the grant.
    fs::path granted = scratch.folder("Proj");
    scratch.folder("Proj/src/app");
    scratch.folder("proj");
    scratch.file("Proj/file.txt");
    // ScratchFolder::link does not create parent folders, so "Proj" has to exist before its links
    // are made.
    scratch.link("Proj/sibling", scratch.path() / "proj");
    scratch.link("Proj/inner", granted / "src");
    scratch.link("Proj/up", scratch.path());

    // From the granted folder: where each change leads inside it, or the refusal.
    constexpr std::string_view outside = "that folder is outside the one you granted";
    // A link is answered by its target, so "inner" gives "src". "up/Proj/.." passes through the
    // granted folder but ends in its parent, and only the end of the path counts.
    const case_table::TextCase cases[] = {
        {"src/app", "src/app"},
        {"inner", "src"},
        {"..", outside},
        {"sibling", outside},
        {"up/Proj/..", outside},
        {"/tmp", outside},
        {"nowhere", "no such folder: nowhere"},
        {"file.txt", "not a folder: file.txt"},
    };
    case_table::expect_each(
        [&](std::string_view to) {
            auto folder = resolve_terminal_folder(granted, granted, to);
            // Successes are shown relative to the granted folder, so the table need not know where
            // the temporary folder is.
            return folder ? folder->lexically_relative(granted).string() : folder.error();
        },
        cases);
    // The change starts from the current folder, not from the granted one: `..` is fine from
    // src/app, though the table refuses it at the top.
    EXPECT_EQ(resolve_terminal_folder(granted, granted / "src/app", "..").value(), granted / "src");
    // Searching backwards from position 0 can match only at the start, so this checks the
    // beginning of the message and leaves the rest open.
    EXPECT_EQ(resolve_terminal_folder(scratch.path() / "gone", granted, "src")
                  .error()
                  .rfind("granted folder is "
                         "unavailable: ",
                         0),
              0u);

    EXPECT_EQ(describe_terminal_folder(granted, granted / "src/app"), "src/app");
    EXPECT_EQ(describe_terminal_folder(granted, granted), "the granted folder");
    // A current folder outside the grant is described as the granted folder itself, so its own
    // path is not shown.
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
    // The target does not exist, yet the link must count as leaving, because writing through it
    // would create a file outside.
    scratch.link("Proj/dangling", scratch.path() / "missing/x");

    // Gives the offending word as it was typed, or an empty string when no word leaves the grant.
    auto first = [&](std::string_view text) {
        auto parsed = shell_syntax::parse_command_line(text);
        return first_word_leaving(granted, granted, std::get<0>(parsed)).value_or("");
    };
    // Files that do not exist yet pass, such as new/file.txt. In `--file=out` the part after the
    // equals sign is what leaves, but the whole word is reported. In missing/../../secret.txt the
    // first `..` cancels "missing" and the second climbs out of the grant.
    const case_table::TextCase cases[] = {
        {"cat notes.txt new/file.txt -n", ""},
        {"cat notes.txt out", "out"},
        {"ls sibling/x", "sibling/x"},
        {"grep --file=out x", "--file=out"},
        {"sort < out", "out"},
        {"echo x > missing/../../secret.txt", "missing/../../secret.txt"},
        {"cat ../secret.txt", "../secret.txt"},
        {"cat /etc/passwd", "/etc/passwd"},
        {"cat dangling", "dangling"},
    };
    case_table::expect_each(first, cases);
    scratch.folder("Proj/sub");
    // The same word is judged by the folder the command line has reached: after `cd sub`, "up" is
    // this link to the outside, while from the granted folder it names nothing that exists.
    scratch.link("Proj/sub/up", scratch.path() / "secret.txt");
    EXPECT_EQ(first("cd sub && cat up"), "up");
    EXPECT_EQ(first("cat up"), "");
}

}  // namespace
}  // namespace shell_jail
