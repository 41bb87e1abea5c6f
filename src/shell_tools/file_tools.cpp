/*
 * Carries out the tools that create, move, copy and delete inside the granted folder. mv and cp
 * share run_transfers, which plans all source and target pairs first and then passes them one by
 * one to move_one or copy_one. Changes are entered in the context's journal right after they
 * succeed, so when a later step is refused the entries for the earlier ones are already there. New
 * files and renames go through calls that fail if the target exists, which backs up the earlier
 * is_there checks.
 */
#include "shell_tools/file_tools.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "result/try.hpp"
#include "shell_jail/containment.hpp"
#include "shell_staging/staging.hpp"
#include "shell_tools/tool_support.hpp"

namespace shell_tools {
namespace {

namespace fs = std::filesystem;
using shell_syntax::refusal::AlreadyExists;
using shell_syntax::refusal::Failed;
using shell_syntax::refusal::Unreadable;

std::unexpected<CommandRefusal> refuse(CommandRefusal refusal) { return std::unexpected(std::move(refusal)); }

void journal_created(records::Journal& journal, const fs::path& path)
{
    journal.entries.push_back(records::CreatedEntry{path.native()});
}

// A new file that nothing stood at: not even a link is followed.
int create_new_file(const fs::path& path, mode_t mode)
{
    // O_EXCL makes the kernel itself refuse an existing name, so nothing can slip in between a
    // check and the creation.
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
}

std::expected<void, CommandRefusal> copy_file_contents(const fs::path& source, const fs::path& target)
{
    // Without waiting on a pipe, which is no file to copy.
    FileDescriptor in(::open(source.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!in.ok())
        return refuse(io_failure(last_error()));
    struct stat metadata { };
    if (::fstat(in.get(), &metadata) != 0)
        return refuse(io_failure(last_error()));
    // Checked before the target is created, so a folder, pipe or device as the source leaves no
    // empty file behind.
    if (!S_ISREG(metadata.st_mode))
        return refuse(Failed{"it is not a regular file"});
    // Takes over the source's permission bits, which the process umask may still reduce.
    FileDescriptor out(create_new_file(target, metadata.st_mode & 07777));
    if (!out.ok())
        return refuse(io_failure(last_error()));
    std::array<char, 65536> buffer;
    for (;;) {
        // A file of 100000 bytes takes three reads: 65536, then 34464, then 0, which ends the
        // copy.
        ssize_t got = ::read(in.get(), buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return refuse(io_failure(last_error()));
        if (got == 0)
            return {};
        // One write may accept fewer bytes than asked, so the loop goes on from where the last one
        // stopped until the whole block is out.
        for (ssize_t written = 0; written < got;) {
            ssize_t wrote = ::write(out.get(), buffer.data() + written, static_cast<std::size_t>(got - written));
            if (wrote < 0 && errno == EINTR)
                continue;
            if (wrote < 0)
                return refuse(io_failure(last_error()));
            written += wrote;
        }
    }
}

// A rename that never replaces what is at the target.
int rename_without_replacing(const fs::path& from, const fs::path& to)
{
    // The flag makes the check and the rename a single step; a plain rename would silently replace
    // an existing file.
    return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
}

struct Transfer {
    fs::path source;
    fs::path target;
};

// The sources and where each goes, for mv and cp alike; refused before
// anything changes when the command cannot be carried out as a whole.
std::expected<std::vector<Transfer>, CommandRefusal> plan_transfers(const ToolContext& ctx,
                                                                    std::string_view several_need_folder)
{
    const auto& paths = ctx.step.paths;
    if (paths.size() < 2)
        return refuse(Unreadable{"needs at least a source and a destination"});
    const fs::path& destination = paths.back();
    // Asked once, before any transfer runs. If `dir` is a folder, `mv a b dir` plans `dir/a` and
    // `dir/b`; with a single source and no such folder, the destination itself is the new name.
    bool into_folder = is_folder(destination);
    if (paths.size() > 2 && !into_folder)
        return refuse(Unreadable{several_need_folder});
    std::vector<Transfer> transfers;
    for (std::size_t i = 0; i + 1 < paths.size(); ++i) {
        const fs::path& source = paths[i];
        fs::path target = destination;
        if (into_folder) {
            // Without a filename the joined target would not name an item inside the folder.
            if (!source.has_filename())
                return refuse(Unreadable{"the source has no filename to move"});
            target = destination / source.filename();
        }
        transfers.push_back({source, std::move(target)});
    }
    return transfers;
}

std::expected<void, CommandRefusal> move_one(const ToolContext& ctx, const Transfer& transfer)
{
    // Comes before any parent folder is made, so a missing source leaves no new folders behind.
    if (!is_there(transfer.source))
        return refuse(Failed{fmt::format("`{}` is not there any more", display_relative(ctx.root, transfer.source))});
    TRY(create_folders_journaled(transfer.target.parent_path(), ctx.journal));
    if (rename_without_replacing(transfer.source, transfer.target) != 0) {
        // Saved at once, because the calls that follow can overwrite errno.
        std::error_code rename_error = last_error();
        std::error_code kind_error;
        // Only a regular file goes on to copy and delete, the way to move it where a rename
        // cannot, such as between file systems. symlink_status does not follow links, so a link or
        // a folder reports the rename's error instead. An existing target is refused here too.
        if (!fs::is_regular_file(fs::symlink_status(transfer.source, kind_error)) ||
            rename_error == std::errc::file_exists)
            return refuse(io_failure(rename_error));
        TRY(copy_file_contents(transfer.source, transfer.target));
        if (::unlink(transfer.source.c_str()) != 0) {
            // Kept before the copy is removed, since that second unlink may change errno. Taking
            // the copy away again leaves the source as the one file, as if the move had not begun.
            std::error_code remove_error = last_error();
            ::unlink(transfer.target.c_str());
            return refuse(io_failure(remove_error));
        }
    }
    // Both ways of moving end in this single entry; the copy made on the way is not journaled as a
    // created file.
    ctx.journal.entries.push_back(records::MovedEntry{transfer.source.native(), transfer.target.native()});
    return {};
}

using TransferAction = std::expected<void, CommandRefusal> (*)(const ToolContext&, const Transfer&);

// Each source in turn, never over a target that is there; one line "{source} {arrow} {target}" each.
ToolResult run_transfers(const ToolContext& ctx, std::string_view several_need_folder, std::string_view arrow,
                         TransferAction action)
{
    auto transfers = TRY(plan_transfers(ctx, several_need_folder));
    Lines lines;
    for (const Transfer& transfer : transfers) {
        // Asked just before each transfer rather than while planning, because an earlier one may
        // have filled the target: in `mv x/a y/a dir` the second is refused once `dir/a` is there.
        if (is_there(transfer.target))
            return refuse(AlreadyExists{display_relative(ctx.root, transfer.target)});
        TRY(action(ctx, transfer));
        lines.push_back(fmt::format("{} {} {}", display_relative(ctx.root, transfer.source), arrow,
                                    display_relative(ctx.root, transfer.target)));
    }
    return lines;
}

std::expected<void, CommandRefusal> copy_one(const ToolContext& ctx, const Transfer& transfer)
{
    // Copying a folder into itself would find each new copy again while it walks.
    if (is_folder(transfer.source) && shell_jail::is_within_folder(transfer.source, transfer.target))
        return refuse(Unreadable{"a folder cannot be copied into itself"});
    TRY(create_folders_journaled(transfer.target.parent_path(), ctx.journal));
    return copy_journaled(transfer.source, transfer.target, ctx.journal);
}

}  // namespace

std::expected<void, CommandRefusal> create_folders_journaled(const fs::path& path, records::Journal& journal)
{
    std::vector<fs::path> missing;
    // Climbs from the wanted folder to the nearest one that exists. For `/r/a/b/c` with `/r/a`
    // present it collects `c`, then `b`. An empty path or one already there collects nothing, and
    // the call succeeds without a change.
    for (fs::path at = path; !at.empty() && !is_there(at); at = at.parent_path()) {
        missing.push_back(at);
        // The parent of a root path is that path itself, so the climb would never end without this
        // stop.
        if (!at.has_relative_path() || at.parent_path() == at)
            break;
    }
    // Runs backwards because a parent must exist before its child: `b` is made, then `c`.
    for (auto folder = missing.rbegin(); folder != missing.rend(); ++folder) {
        if (::mkdir(folder->c_str(), 0777) != 0)
            return refuse(io_failure(last_error()));
        journal_created(journal, *folder);
    }
    return {};
}

std::expected<void, CommandRefusal> copy_journaled(const fs::path& source, const fs::path& target,
                                                   records::Journal& journal)
{
    if (!is_folder(source)) {
        TRY(copy_file_contents(source, target));
        journal_created(journal, target);
        return {};
    }
    // The folder is made and journaled before its children, so a copy that stops halfway still has
    // entries for what was already created.
    TRY(create_folders_journaled(target, journal));
    auto children = entries_without_links(source);
    if (!children)
        return refuse(io_failure(children.error()));
    for (const fs::path& child : *children)
        if (child.has_filename())
            TRY(copy_journaled(child, target / child.filename(), journal));
    return {};
}

ToolResult run_mkdir(const ToolContext& ctx)
{
    Lines lines;
    for (const fs::path& path : ctx.step.paths) {
        // An existing folder is refused, not passed over. In `mkdir a/b a` the first path creates
        // `a` as a missing parent, so the second is refused.
        if (is_there(path))
            return refuse(AlreadyExists{display_relative(ctx.root, path)});
        TRY(create_folders_journaled(path, ctx.journal));
        lines.push_back(fmt::format("created {}", display_relative(ctx.root, path)));
    }
    return lines;
}

ToolResult run_touch(const ToolContext& ctx)
{
    Lines lines;
    for (const fs::path& path : ctx.step.paths) {
        // Creates new files only; an existing one is refused and its times are not updated.
        if (is_there(path))
            return refuse(AlreadyExists{display_relative(ctx.root, path)});
        TRY(create_folders_journaled(path.parent_path(), ctx.journal));
        FileDescriptor file(create_new_file(path, 0666));
        if (!file.ok())
            return refuse(io_failure(last_error()));
        journal_created(ctx.journal, path);
        lines.push_back(fmt::format("created {}", display_relative(ctx.root, path)));
    }
    return lines;
}

ToolResult run_mv(const ToolContext& ctx)
{
    return run_transfers(ctx, "moving several files needs an existing folder as the destination", "->", move_one);
}

ToolResult run_cp(const ToolContext& ctx)
{
    return run_transfers(ctx, "copying several files needs an existing folder as the destination", "=>", copy_one);
}

ToolResult run_rm(const ToolContext& ctx)
{
    if (ctx.step.paths.empty())
        return refuse(Unreadable{"nothing given to delete"});
    Lines lines;
    for (const fs::path& path : ctx.step.paths) {
        // The path stands as the outer folder here, as the source does in copy_one: what must not
        // happen is that deleting it takes the granted folder along.
        if (shell_jail::is_within_folder(path, ctx.root))
            return refuse(Unreadable{"the granted folder itself cannot be deleted"});
        if (!is_there(path))
            return refuse(Failed{fmt::format("`{}` is not there", display_relative(ctx.root, path))});
        // Gets the journal because the item is set aside rather than erased, which is what lets
        // the line below call it recoverable.
        TRY(shell_staging::set_aside_item(ctx.root, path, ctx.journal));
        lines.push_back(fmt::format("deleted {} (recoverable)", display_relative(ctx.root, path)));
    }
    return lines;
}

}  // namespace shell_tools
