#pragma once
// The in-app notification list as a synced collection. The front end writes
// the notifications (task reminders among them) and marks them read; the list
// keeps the collection small by pruning read entries beyond the newest ones.
#include "records/notification.hpp"
#include "sync_collection/collection.hpp"

#include <cstddef>
#include <expected>
#include <string>
#include <vector>

namespace notifications_store {

// How many of the newest notifications a list always keeps, read or not.
inline constexpr std::size_t kept_newest = 200;

// Prunes the read notifications listed after the newest `kept_newest`
// (`listed` newest first), only when the list exchanged with the server in
// this call (`fetched`). With sync v2 they are tombstoned and pushed;
// otherwise each is deleted on the server and then removed here, unless it
// was written while the delete was out. The reply still holds them.
std::expected<void, std::string> prune_read_notifications(const sync_collection::Services& services,
                                                          const std::vector<records::Notification>& listed, bool v2,
                                                          bool fetched);

// Equal stamps go the local way: the merge serves the local copy, the import
// uploads it. A legacy save that cannot reach the server is stored, queued
// for the next list and answers success. Lists order by creation, newest first.
struct NotificationsPolicy : sync_collection::CheckedCollection<records::Notification> {
    static constexpr auto prune = sync_collection::PruneRule::never;
    static constexpr bool reports_unsent_save = false;

    static bool list_before(const records::Notification& a, const records::Notification& b)
    {
        return a.createdAt > b.createdAt;
    }
    static bool listed_ahead_of_rows_written_by(const records::Notification& notification, std::int64_t row_stamp)
    {
        return notification.createdAt > row_stamp;
    }

    static std::expected<std::vector<records::Notification>, std::string>
    finish_list(const sync_collection::Services& services, std::vector<records::Notification> listed, bool v2,
                bool fetched);
};

}  // namespace notifications_store
