#pragma once
// Scheduling zones: the collection's policy.
#include "records/zone.hpp"
#include "sync_collection/collection.hpp"

#include <string_view>

namespace zones_store {

struct ZonesPolicy : sync_collection::DeclaredCollection<records::Zone> {
    static constexpr auto tie = backend_workspace::TieRule::equal_keeps;
    static constexpr bool remote_wins_merge_ties = false;
    static constexpr bool queues_local_newer = false;
    static constexpr auto save_style = sync_collection::SaveStyle::unless_server_newer;
    // The server's list decides which zones exist, as for categories: a zone
    // deleted on another device leaves this one too, unless its own write is
    // still waiting for the server.
    static constexpr auto prune = sync_collection::PruneRule::unless_queued;
};

using Zones = sync_collection::SyncedCollection<ZonesPolicy>;

}  // namespace zones_store
