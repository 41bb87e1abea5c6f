/*
 * Keeps file changes waiting in a mutex-guarded map under their approval ids, and settles them.
 * What hold puts in, take moves out, and approve_file_change and decline_file_change work on such
 * a change without the lock. Approval checks the user, resolves the folder, plans and applies, in
 * that order, and stops at the first step that fails, with an audit record for either end.
 */
#include "agent_files/pending.hpp"

#include <fmt/format.h>

#include "granted_folders/grants.hpp"
#include "local_store/user_store.hpp"
#include "shell_jail/manifest_jail.hpp"

namespace agent_files {
namespace {

void audit(const local_store::StoreContext& context, const PendingFileChange& change, ApprovalOutcome decision,
           std::optional<std::string> detail = std::nullopt)
{
    // The record carries the time the change was held, not the time of the decision.
    write_file_audit_record(context.data_folder, {change.at, change.stream_id, change.folder, change.operation,
                                                  change.path, decision, std::move(detail)});
}

std::unexpected<std::string> rejected(const local_store::StoreContext& context, const PendingFileChange& change,
                                      std::string message)
{
    audit(context, change, ApprovalOutcome::rejected, message);
    return std::unexpected(std::move(message));
}

}  // namespace

void PendingFileChanges::hold(const std::string& approval_id, PendingFileChange change)
{
    std::lock_guard lock(mutex_);
    // With 64 held, the next hold leaves only its own change, so take finds nothing for the
    // earlier ids. This also happens when the id is already in the map.
    if (held_.size() >= most_held)
        held_.clear();
    held_.insert_or_assign(approval_id, std::move(change));
}

std::optional<PendingFileChange> PendingFileChanges::take(std::string_view approval_id)
{
    std::lock_guard lock(mutex_);
    auto found = held_.find(approval_id);
    if (found == held_.end())
        return std::nullopt;
    // Moved out before the erase, which destroys the map's entry.
    PendingFileChange change = std::move(found->second);
    held_.erase(found);
    return change;
}

void PendingFileChanges::clear()
{
    std::lock_guard lock(mutex_);
    held_.clear();
}

std::optional<std::filesystem::path> resolve_agent_files_root(const local_store::StoreContext& context,
                                                              std::string_view alias)
{
    auto store = local_store::UserStore::open(context);
    if (!store)
        return std::nullopt;
    auto root = granted_folders::resolve_granted_root(*store, alias, granted_folders::protected_places(context));
    if (!root)
        return std::nullopt;
    // A folder that cannot be made canonical ends as none, like a store that does not open or an
    // alias that does not resolve.
    auto canonical = shell_jail::canonicalize_granted_folder(*root);
    if (!std::holds_alternative<std::filesystem::path>(canonical))
        return std::nullopt;
    return std::get<std::filesystem::path>(std::move(canonical));
}

std::expected<std::string, std::string> approve_file_change(const local_store::StoreContext& context,
                                                            const PendingFileChange& change)
{
    // A user id that cannot be read counts as a changed user.
    if (auto signed_in = local_store::read_user_id(context); !signed_in || *signed_in != change.owner)
        return rejected(context, change, std::string(local_store::user_changed_text));
    auto root = resolve_agent_files_root(context, change.folder);
    if (!root)
        return rejected(context, change, fmt::format("`{}` is no longer a folder you have granted.", change.folder));
    auto plan = plan_file_change(*root, change.path, change.request);
    if (!plan)
        return rejected(context, change, std::move(plan).error());
    auto output = apply_file_change(*root, *plan);
    if (!output)
        return rejected(context, change, std::move(output).error());
    // Written only once the change is applied: an approved change that fails to apply is recorded
    // as rejected.
    audit(context, change, ApprovalOutcome::approved, change.command);
    return output;
}

void decline_file_change(const local_store::StoreContext& context, const PendingFileChange& change)
{
    audit(context, change, ApprovalOutcome::declined);
}

}  // namespace agent_files
