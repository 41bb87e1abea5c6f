/*
 * Answers a read with numbered text, and splits a change into a plan that touches nothing on disk
 * and a later step that carries it out. Reading and planning send the path through `resolve`
 * first, then look at the target with `stat` or `lstat` to word a helpful message. The actual
 * opening starts again from the granted folder and refuses links, so it does not depend on what
 * those earlier looks found. Failures travel up as message texts, with `TRY` returning early from
 * the calling function. `apply_file_change` acts on `replaces_existing`, which the planners set.
 */
#include "agent_files/operations.hpp"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "agent_files/jail.hpp"
#include "agent_files/text.hpp"
#include "result/try.hpp"
#include "shell_jail/containment.hpp"
#include "shell_staging/staging.hpp"
#include "shell_syntax/refusal.hpp"
#include "text/utf8.hpp"

namespace agent_files {
namespace {

namespace fs = std::filesystem;

const char* plural(std::size_t count, const char* one, const char* many) { return count == 1 ? one : many; }

// Turns the jail's two-way result into an `Answer`, so that callers can use `TRY` and a refusal
// reaches the assistant as text.
Answer<fs::path> resolve(const fs::path& granted, std::string_view path)
{
    shell_jail::ResolvedPath resolved = resolve_agent_path(granted, path);
    if (auto* refusal = std::get_if<shell_syntax::CommandRefusal>(&resolved))
        return std::unexpected(shell_syntax::refusal_text(*refusal));
    return std::get<fs::path>(std::move(resolved));
}

// Sole owner of one file descriptor, closed when the object goes. A negative number means it owns
// nothing, which is the state after a failed open and after being moved from, so no descriptor is
// closed twice.
class Descriptor {
public:
    explicit Descriptor(int fd)
        : fd_(fd)
    {
    }
    ~Descriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(Descriptor&& other) noexcept
        : fd_(std::exchange(other.fd_, -1))
    {
    }
    Descriptor& operator=(Descriptor&& other) noexcept
    {
        // The temporary takes the other descriptor and swaps it for the one held here, then closes
        // the old one as it is destroyed at the end of this statement.
        Descriptor(std::move(other)).swap(*this);
        return *this;
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    void swap(Descriptor& other) noexcept { std::swap(fd_, other.fd_); }
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }

private:
    int fd_;
};

// Opens `file`, which the jail resolved to a path without links below the
// granted folder, refusing any link met on the way: a folder on the path
// that was swapped for a link since it was resolved leads nowhere else.
Answer<Descriptor> open_below(const fs::path& granted, const fs::path& file, int flags, mode_t mode = 0)
{
    // `O_PATH` gives a handle that serves only as a starting point for lookups, so the folder
    // itself need not be readable.
    Descriptor root(::open(granted.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!root.valid())
        return std::unexpected(std::strerror(errno));
    open_how how{};
    how.flags = static_cast<std::uint64_t>(flags | O_CLOEXEC);
    // `openat2` fails with `EINVAL` on a mode without `O_CREAT`, where plain `open` would ignore
    // it. `write_file` passes 0666 for edits too, so it is dropped here.
    how.mode = (flags & O_CREAT) ? mode : 0;
    // Refuses any path that climbs out of the starting folder and any symbolic link in it, the
    // last name included.
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    // Worked out from the text alone: `/g/a/b.txt` below `/g` becomes `a/b.txt`. It has to be
    // relative, because `RESOLVE_BENEATH` rejects absolute paths.
    fs::path relative = file.lexically_relative(granted);
    auto fd = static_cast<int>(::syscall(SYS_openat2, root.get(), relative.c_str(), &how, sizeof how));
    // `ELOOP` reports a link that was met, `EXDEV` a path that would leave the starting folder;
    // both get the same wording.
    if (fd < 0)
        return std::unexpected(errno == ELOOP || errno == EXDEV ? std::string("the path leads through a link")
                                                                : std::string(std::strerror(errno)));
    return Answer<Descriptor>(std::in_place, fd);
}

// Makes every missing folder from `granted` down to `folder`, each one inside
// the folder opened just before it without following a link: a folder on the
// way swapped for a link since the path was resolved leads nowhere else, and
// no folder is ever made outside.
std::expected<void, std::string> make_folders_below(const fs::path& granted, const fs::path& folder)
{
    Descriptor parent(::open(granted.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!parent.valid())
        return std::unexpected(std::strerror(errno));
    // For `/g/a/b` below `/g` this visits `a`, then `b`. When the folder is the granted one
    // itself, the relative path is `.`, which is skipped, and nothing is made.
    for (const fs::path& name : folder.lexically_relative(granted)) {
        if (name.empty() || name == ".")
            continue;
        // The relative path starts with `..` when the folder does not lie below the granted one.
        if (name == "..")
            return std::unexpected("the path leaves the granted folder");
        // A name that already exists is no failure here; whether it is a real folder is settled by
        // the open that follows.
        if (::mkdirat(parent.get(), name.c_str(), 0777) != 0 && errno != EEXIST)
            return std::unexpected(std::strerror(errno));
        // `O_NOFOLLOW` together with `O_DIRECTORY` makes this fail on a link, even one that points
        // to a folder.
        Descriptor child(::openat(parent.get(), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!child.valid()) {
            // Kept before `fstatat`, which may overwrite `errno`. The extra look only picks the
            // message, since the error for a link would otherwise read as something that is not a
            // directory.
            const int error = errno;
            struct stat status { };
            bool link =
                ::fstatat(parent.get(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(status.st_mode);
            return std::unexpected(link ? std::string("the path leads through a link")
                                        : std::string(std::strerror(error)));
        }
        // Closes the previous parent, so at most two folders are open at a time however deep the
        // path is.
        parent = std::move(child);
    }
    return {};
}

// A regular file with a second name may be a file outside the grant under a
// name inside it: the grant covers names, so such a file is neither read nor
// changed here.
std::expected<void, std::string> check_single_name(int fd)
{
    // Asks about the open descriptor rather than the path, so the answer concerns the very file
    // that will be read or written.
    struct stat status { };
    if (::fstat(fd, &status) != 0)
        return std::unexpected(std::strerror(errno));
    if (!S_ISREG(status.st_mode))
        return std::unexpected("it is not a regular file");
    if (status.st_nlink > 1)
        return std::unexpected("it has more than one hard link, so it may be a file outside the granted folder");
    return {};
}

// A file that grows past the limit while it is read is not taken in part: an
// edit of its head would drop the rest.
Answer<std::string> read_regular_file(const fs::path& granted, const fs::path& file)
{
    // A pipe or a device is never waited on.
    Descriptor fd = TRY(open_below(granted, file, O_RDONLY | O_NONBLOCK));
    // Must come before the first read: a non-blocking open also succeeds on pipes and folders,
    // which are turned away here.
    TRY(check_single_name(fd.get()));
    std::string bytes;
    std::vector<char> chunk(64 * 1024);
    while (true) {
        ssize_t got = ::read(fd.get(), chunk.data(), chunk.size());
        // A signal arrived before any byte was read, so the read is simply tried again.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return std::unexpected(std::strerror(errno));
        // Zero means the end of the file; an empty file therefore answers with an empty string,
        // not an error.
        if (got == 0)
            return bytes;
        bytes.append(chunk.data(), static_cast<std::size_t>(got));
        // Checked after each chunk, so memory use stays within the limit plus one chunk of 64 KiB.
        // A file of exactly the limit still passes.
        if (bytes.size() > most_file_bytes)
            return std::unexpected(fmt::format("it grew past {} bytes while it was read", most_file_bytes));
    }
}

// A new file is created only where nothing is; an existing one is written in
// place, never through a link that took its place since it was resolved.
std::expected<void, std::string> write_file(const fs::path& granted, const fs::path& file, std::string_view content,
                                            bool replaces_existing)
{
    // `O_EXCL` makes creation fail if anything has appeared at the path since it was planned. For
    // an existing file `O_TRUNC` is left out on purpose of order: it would empty the file before
    // `check_single_name` has looked at it.
    int flags = O_WRONLY | (replaces_existing ? 0 : O_CREAT | O_EXCL);
    Descriptor fd = TRY(open_below(granted, file, flags, 0666));
    // Emptied only once it is known to be this file alone.
    if (replaces_existing) {
        TRY(check_single_name(fd.get()));
        if (::ftruncate(fd.get(), 0) != 0)
            return std::unexpected(std::strerror(errno));
    }
    // One `write` may take fewer bytes than offered, so the view is shortened by what was taken
    // until nothing is left. Empty content skips the loop and leaves an empty file.
    while (!content.empty()) {
        ssize_t written = ::write(fd.get(), content.data(), content.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            return std::unexpected(std::strerror(errno));
        content.remove_prefix(static_cast<std::size_t>(written));
    }
    return {};
}

// Lines as a writer counts them: a final line feed starts no further line.
std::size_t count_lines(std::string_view content)
{
    // `a\nb` has one line feed and an unfinished last line, which makes 2; `a\nb\n` has two line
    // feeds, also 2; empty content gives 0.
    auto feeds = static_cast<std::size_t>(std::ranges::count(content, '\n'));
    return feeds + (!content.empty() && content.back() != '\n' ? 1 : 0);
}

// The size is in bytes, not characters: `é` in UTF-8 gives "1 line, 2 bytes".
std::string write_summary(std::string_view content)
{
    std::size_t lines = count_lines(content);
    return fmt::format("{} {}, {} {}", lines, plural(lines, "line", "lines"), content.size(),
                       plural(content.size(), "byte", "bytes"));
}

std::string edit_summary(std::size_t occurrences, std::size_t lines_changed)
{
    if (occurrences == 1)
        return fmt::format("{} {} changed", lines_changed, plural(lines_changed, "line", "lines"));
    return fmt::format("{} occurrences, {} lines changed", occurrences, lines_changed);
}

}  // namespace

// Drops as many leading parts as the granted folder has: with `/g` granted, `/g/a/b.txt` loses `/`
// and `g` and shows as `a/b.txt`. A path outside the folder keeps all its parts.
std::string display_agent_path(const fs::path& granted, const fs::path& path)
{
    auto part = path.begin();
    if (shell_jail::is_within_folder(granted, path))
        for (const fs::path& granted_part : granted)
            if (!granted_part.empty())
                ++part;
    std::string shown;
    for (; part != path.end(); ++part) {
        if (part->empty() || *part == ".")
            continue;
        // The root part is already a slash, so a full path starts with `/x` and not `//x`.
        if (!shown.empty() && !shown.ends_with('/'))
            shown += '/';
        shown += part->native();
    }
    // File names on Linux may hold any bytes, while this text ends up in messages.
    return text::lossy_utf8(shown);
}

// `shown_path` serves only the error message; the file is opened through `granted` and `file`.
Answer<std::string> read_file_text(const fs::path& granted, const fs::path& file, std::string_view shown_path)
{
    auto bytes = read_regular_file(granted, file);
    if (!bytes)
        return std::unexpected(fmt::format("Could not read `{}`: {}", shown_path, bytes.error()));
    return text::lossy_utf8(*bytes);
}

Answer<std::string> read_agent_file(const fs::path& granted, std::string_view path, std::optional<std::uint32_t> offset,
                                    std::optional<std::uint32_t> limit)
{
    fs::path target = TRY(resolve(granted, path));
    std::string shown = display_agent_path(granted, target);
    struct stat status { };
    // The checks from here on exist for their clear messages; `read_regular_file` checks the kind
    // of file and the amount read again on the opened file.
    if (::stat(target.c_str(), &status) != 0)
        return std::unexpected(fmt::format("There is no file at `{}` in this folder.", shown));
    if (S_ISDIR(status.st_mode))
        return std::unexpected(fmt::format("`{}` is a folder, not a file. List it with the terminal instead.", shown));
    // `st_size` is signed and is cast to the limit's own type for the comparison. 8388608 bytes
    // pass, 8388609 do not.
    if (static_cast<std::uintmax_t>(status.st_size) > most_file_bytes)
        return std::unexpected(fmt::format("`{}` is {} bytes, too large to read here (the limit is {}).", shown,
                                           status.st_size, most_file_bytes));
    std::string text = TRY(read_file_text(granted, target, shown));
    return render_numbered_lines(text, offset, limit);
}

Answer<FileChangePlan> plan_file_write(const fs::path& granted, std::string_view path, std::string content)
{
    fs::path target = TRY(resolve(granted, path));
    std::string shown = display_agent_path(granted, target);
    // A link there counts as something there, also one whose target is missing.
    fs::path written = granted / path;
    // `written` is the path as requested and `target` the one with links followed; `lstat` looks
    // at the name itself, so either one being taken is enough to refuse.
    struct stat status { };
    if (::lstat(written.c_str(), &status) == 0 || ::lstat(target.c_str(), &status) == 0)
        return std::unexpected(fmt::format("`{}` already exists, and `file_write` never overwrites. Use "
                                           "`file_edit` to change it, or write to a different path.",
                                           display_agent_path(granted, written)));
    // `apply_file_change` will create folders down to this parent, so it is checked while the
    // change is still only a plan.
    if (target.has_parent_path() && !shell_jail::is_within_folder(granted, target.parent_path()))
        return std::unexpected(fmt::format("`{}` would put a folder outside the granted folder.", shown));
    // Both texts are built before `content` and `shown` are moved into the plan below; after the
    // move they could no longer be used.
    std::string summary = write_summary(content);
    std::string command = fmt::format("create {} ({})", shown, summary);
    std::string output = fmt::format("Created `{}` ({}).", shown, summary);
    return FileChangePlan{std::move(target),  std::move(shown),  std::move(content),
                          std::move(command), std::move(output), false};
}

Answer<FileChangePlan> plan_file_edit(const fs::path& granted, std::string_view path, std::string_view old_text,
                                      std::string_view new_text, bool replace_all)
{
    fs::path target = TRY(resolve(granted, path));
    std::string shown = display_agent_path(granted, target);
    // This and the next check need no file access, so a request that cannot change anything is
    // answered before the disk is looked at.
    if (old_text.empty())
        return std::unexpected(fmt::format("`old_text` was empty, so there is nothing to find in `{}`. Quote the "
                                           "exact text you want replaced.",
                                           shown));
    if (old_text == new_text)
        return std::unexpected(
            fmt::format("`old_text` and `new_text` are identical, so `{}` would not change.", shown));
    struct stat status { };
    if (::stat(target.c_str(), &status) != 0)
        return std::unexpected(
            fmt::format("There is no file at `{}` in this folder. Create it with `file_write`.", shown));
    if (S_ISDIR(status.st_mode))
        return std::unexpected(fmt::format("`{}` is a folder, not a file.", shown));
    if (static_cast<std::uintmax_t>(status.st_size) > most_file_bytes)
        return std::unexpected(
            fmt::format("`{}` is too large to edit here (the limit is {} bytes).", shown, most_file_bytes));
    std::string content = TRY(read_file_text(granted, target, shown));

    // The match carries its own old and new text in the file's line endings, and everything below
    // uses those instead of the arguments.
    std::optional<EditMatch> match = find_edit_matches(content, old_text, new_text);
    if (!match)
        return std::unexpected(fmt::format("`old_text` does not appear in `{}`. Run `file_read` on that region and "
                                           "quote the text back exactly as it is shown, including indentation.",
                                           shown));
    std::size_t occurrences = match->positions.size();
    // Several matches without `replace_all` end the plan, so the change is never applied to an
    // arbitrary one of them.
    if (occurrences >= 2 && !replace_all)
        return std::unexpected(fmt::format("`old_text` appears {} times in `{}`, so it does not say which one to "
                                           "change. Include more of the surrounding lines to make it unique, or "
                                           "pass `replace_all` if every occurrence should change.",
                                           occurrences, shown));
    std::vector<EditHunk> hunks;
    std::size_t lines_changed = 0;
    for (std::size_t position : match->positions) {
        // Hunks are built from the content before the edit, which is what the match positions
        // refer to. The length comes from the match because line endings can alter it: `a\nb` is 3
        // bytes, `a\r\nb` is 4.
        hunks.push_back(build_edit_hunk(content, position, match->old_text.size(), match->new_text));
        // Removed and added lines both count, so a hunk that replaces one line with two adds 3.
        lines_changed += hunks.back().removed.size() + hunks.back().added.size();
    }
    std::string new_content = apply_edit_matches(content, *match, replace_all);
    std::string summary = edit_summary(occurrences, lines_changed);
    // Only the first hunk is shown in full; `front` relies on a match having at least one
    // position.
    std::string output = fmt::format("Edited `{}` ({}).\n", shown, summary) + render_edit_hunk(hunks.front());
    // With 3 occurrences this says "2 more occurrences", with 2 it says "1 more occurrence".
    if (occurrences >= 2)
        output += fmt::format("… and {} more occurrence{} changed the same way.\n", occurrences - 1,
                              occurrences - 1 == 1 ? "" : "s");
    std::string command = fmt::format("edit {} ({})", shown, summary);
    return FileChangePlan{std::move(target),  std::move(shown),  std::move(new_content),
                          std::move(command), std::move(output), true};
}

// The request is only read and its content copied into the plan, so the caller still holds it
// whole afterwards.
Answer<FileChangePlan> plan_file_change(const fs::path& granted, std::string_view path,
                                        const FileChangeRequest& request)
{
    if (const auto* write = std::get_if<WriteRequest>(&request))
        return plan_file_write(granted, path, write->content);
    const auto& edit = std::get<EditRequest>(request);
    return plan_file_edit(granted, path, edit.old_text, edit.new_text, edit.replace_all);
}

// Carries out a plan without running the planners' checks again, so the plan should be fresh. The
// order matters: the old version is set aside, or the folders are made, before the file is opened
// for writing.
Answer<std::string> apply_file_change(const fs::path& granted, const FileChangePlan& plan)
{
    if (plan.replaces_existing) {
        // `write_file` empties the file in place, so the earlier version has to be kept before
        // that; if this fails, the file is left untouched.
        TRY(shell_staging::set_aside_previous_version(granted, plan.target));
    } else if (plan.target.has_parent_path()) {
        if (auto made = make_folders_below(granted, plan.target.parent_path()); !made)
            return std::unexpected(
                fmt::format("Could not create the folder for `{}`: {}", plan.shown_path, made.error()));
    }
    if (auto written = write_file(granted, plan.target, plan.content, plan.replaces_existing); !written)
        return std::unexpected(fmt::format("Could not write `{}`: {}", plan.shown_path, written.error()));
    // Worded at planning time, and handed out only once every byte has been written.
    return plan.output;
}

}  // namespace agent_files
