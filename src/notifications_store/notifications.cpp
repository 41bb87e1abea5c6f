#include "notifications_store/notifications.hpp"

#include "backend_workspace/collections.hpp"
#include "local_store/guarded_write.hpp"
#include "local_store/object_writer.hpp"
#include "result/try.hpp"

#include <algorithm>
#include <utility>

namespace notifications_store {
namespace {

using records::Notification;
using Policy = NotificationsPolicy;

std::vector<std::string> read_beyond_newest(const std::vector<Notification>& listed)
{
    std::vector<std::string> ids;
    for (std::size_t i = kept_newest; i < listed.size(); ++i) {
        if (listed[i].read)
            ids.push_back(listed[i].id);
    }
    return ids;
}

}  // namespace

std::expected<void, std::string> prune_read_notifications(const sync_collection::Services& services,
                                                          const std::vector<Notification>& listed, bool v2,
                                                          bool fetched)
{
    // The server decides first: a list served from the local state alone prunes nothing.
    if (!fetched)
        return {};
    const auto pruned = read_beyond_newest(listed);
    if (pruned.empty())
        return {};
    if (v2) {
        for (const auto& id : pruned)
            TRY(local_store::write_tombstone(services.store, Policy::collection, id, local_store::delete_marker(id),
                                             local_store::PushQueue::mark_dirty));
        (void)sync_collection::push_dirty(services, Policy::collection);  // stays dirty for the next push
        return {};
    }
    // Each row as it is before the server is asked: one written while the
    // delete was out is a newer entry, and stays with its queue entry.
    std::vector<std::pair<std::string, local_store::ExpectedRow>> seen;
    for (const auto& id : pruned)
        seen.emplace_back(id, TRY(local_store::read_row_version(services.store, Policy::collection, id)));
    for (const auto& [id, row] : seen) {
        if (!backend_workspace::remove_workspace_object(services.session, Policy::collection, id))
            continue;
        (void)local_store::purge_with_queue_entry_if_unchanged(services.store, Policy::collection, id,
                                                               Policy::push_queue, row);
    }
    return {};
}

std::expected<std::vector<Notification>, std::string>
NotificationsPolicy::finish_list(const sync_collection::Services& services, std::vector<Notification> listed, bool v2,
                                 bool fetched)
{
    // The store loads the most recently written first; the list goes by creation.
    if (v2)
        std::ranges::stable_sort(listed, list_before);
    TRY(prune_read_notifications(services, listed, v2, fetched));
    return listed;
}

}  // namespace notifications_store
