/*
 * Reverts a run by walking its journal backwards and dispatching each entry by kind: created items
 * are taken away, moved and trashed ones are renamed back. Before anything is touched, each path
 * passes a guard built from the folder as granted now. A failure is collected and the walk goes
 * on, so one blocked item does not keep the others from being restored. The check that a journal
 * lies within the folder and the mutex are separate, and the replay calls neither by itself.
 */
#include "shell_manifests/run_undo.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <ranges>
#include <system_error>

#include <fmt/format.h>

#include "shell_jail/containment.hpp"
#include "shell_jail/manifest_jail.hpp"
#include "shell_jail/terminal_folders.hpp"
#include "shell_staging/staging.hpp"
#include "shell_tools/tool_support.hpp"

namespace shell_manifests {
namespace {

namespace fs = std::filesystem;
using Failure = std::optional<records::UndoFailure>;

constexpr std::string_view outside_reason = "it is not inside the granted folder";
constexpr std::string_view staging_reason = "the staging folder for deleted items is not addressable";

std::string system_text(int error) { return std::error_code(error, std::generic_category()).message(); }

// Where undo may act: below the root, written plainly, and reached without a
// link, so that nothing outside the folder granted now is ever touched.
struct FolderAsGrantedNow {
    fs::path root;
    // Derived from `root`, which must therefore stay declared before it.
    fs::path staging = root / shell_jail::staging_folder_name;

    std::optional<std::string_view> refusal(const fs::path& path, bool staged) const
    {
        // The path must equal its own normal form: below /g, the path /g/a/../b is refused because
        // it normalizes to /g/b. The root itself is refused too.
        if (path != path.lexically_normal() || path == root || !shell_jail::is_within_folder(root, path))
            return outside_reason;
        auto reached = shell_jail::resolve_deepest_existing(path.parent_path());
        // If the parent resolves to anything but itself, a link lies on the way. The last part is
        // left unresolved, so an item that is itself a link can still be handled.
        if (!reached || *reached != path.parent_path())
            return outside_reason;
        bool in_staging = shell_jail::is_within_folder(staging, path);
        // A staged path must lie below the staging folder and not be that folder; any other path
        // must lie outside it. This keeps a created or moved entry from reaching into the staged
        // items.
        if (staged ? !in_staging || path == staging : in_staging)
            return staging_reason;
        return std::nullopt;
    }
};

Failure failure(const fs::path& path, std::string reason)
{
    return records::UndoFailure{path.native(), std::move(reason)};
}

Failure guard(const FolderAsGrantedNow& folder, const fs::path& path, bool staged = false)
{
    if (auto reason = folder.refusal(path, staged))
        return failure(path, std::string(*reason));
    return std::nullopt;
}

// A created folder goes only when it is empty; a created file is set aside.
Failure take_back_created(const FolderAsGrantedNow& folder, const fs::path& path)
{
    if (auto refused = guard(folder, path))
        return refused;
    std::error_code error;
    fs::file_status status = fs::status(path, error);
    // An item that is already gone counts as taken back.
    if (error || status.type() == fs::file_type::not_found)
        return std::nullopt;
    if (fs::is_directory(status)) {
        // rmdir refuses a folder that still holds something, so files added since the run stay,
        // and the folder is reported as a failure.
        if (::rmdir(path.c_str()) != 0)
            return failure(path, fmt::format("could not remove it: {}", system_text(errno)));
        return std::nullopt;
    }
    // Setting an item aside needs a journal to write to, but undo keeps no record of its own
    // changes; this one is thrown away.
    records::Journal unrecorded;
    auto staged = shell_staging::set_aside_item(folder.root, path, unrecorded);
    if (!staged) {
        auto* failed = std::get_if<shell_syntax::refusal::Failed>(&staged.error());
        return failure(path, fmt::format("could not remove it: {}",
                                         failed ? failed->message : shell_syntax::refusal_text(staged.error())));
    }
    return std::nullopt;
}

Failure move_back(const FolderAsGrantedNow& folder, const fs::path& current, const fs::path& former, bool staged)
{
    // Both ends are checked before the first change, so a refused destination leaves the item
    // where it is and creates no folders.
    if (auto refused = guard(folder, current, staged))
        return refused;
    if (auto refused = guard(folder, former))
        return refused;
    if (!shell_tools::is_there(current))
        return failure(current, "it is no longer where the run left it");
    if (shell_tools::is_there(former))
        return failure(former, "something else is already back in its place");
    std::error_code error;
    fs::create_directories(former.parent_path(), error);
    if (error)
        return failure(former, fmt::format("could not recreate its folder: {}", error.message()));
    // The check above gives a clear reason in the usual case. RENAME_NOREPLACE also covers
    // something appearing at the old place in between: the rename then fails instead of replacing
    // it.
    if (::renameat2(AT_FDCWD, current.c_str(), AT_FDCWD, former.c_str(), RENAME_NOREPLACE) != 0)
        return failure(current, fmt::format("could not move it back: {}", system_text(errno)));
    return std::nullopt;
}

struct UndoEntry {
    const FolderAsGrantedNow& folder;

    Failure operator()(const records::CreatedEntry& entry) const { return take_back_created(folder, entry.path); }
    Failure operator()(const records::MovedEntry& entry) const
    {
        return move_back(folder, entry.to, entry.from, false);
    }
    // The only kind whose current path is expected in the staging folder, hence the `true`.
    Failure operator()(const records::TrashedEntry& entry) const
    {
        return move_back(folder, entry.staged, entry.original, true);
    }
};

}  // namespace

std::vector<records::UndoFailure> undo_journal(const fs::path& root, std::span<const records::JournalEntry> entries)
{
    FolderAsGrantedNow folder{root};
    std::vector<records::UndoFailure> failures;
    // Newest first, because later changes build on earlier ones. For a journal of a new folder and
    // then a file in it, the file goes first and leaves the folder empty for rmdir.
    for (const records::JournalEntry& entry : entries | std::views::reverse)
        if (Failure failed = std::visit(UndoEntry{folder}, entry))
            failures.push_back(std::move(*failed));
    return failures;
}

bool journal_lies_within(const fs::path& root, std::span<const records::JournalEntry> entries)
{
    auto inside = [&](const std::string& path) { return shell_jail::is_within_folder(root, path); };
    auto entry_inside = [&](const records::JournalEntry& entry) {
        return std::visit(
            [&](const auto& change) {
                using Change = std::decay_t<decltype(change)>;
                if constexpr (std::is_same_v<Change, records::CreatedEntry>)
                    return inside(change.path);
                else if constexpr (std::is_same_v<Change, records::MovedEntry>)
                    return inside(change.from) && inside(change.to);
                else
                    return inside(change.original) && inside(change.staged);
            },
            entry);
    };
    // Entries with two paths need both inside. An empty journal passes.
    return std::ranges::all_of(entries, entry_inside);
}

// A local static, so every caller gets the same mutex, created on first use. The caller must lock
// it and hold it across its whole undo.
std::mutex& undo_turn()
{
    static std::mutex turn;
    return turn;
}

}  // namespace shell_manifests
