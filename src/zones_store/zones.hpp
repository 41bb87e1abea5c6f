#pragma once
// Scheduling zones: the collection's policy.
#include "records/zone.hpp"
#include "sync_collection/collection.hpp"

#include <string_view>

namespace zones_store {

// The server's list decides which zones exist, as for categories: a zone
// deleted on another device leaves this one too, unless its own write is
// still waiting for the server.
struct ZonesPolicy : sync_collection::CheckedCollection<records::Zone> { };

using Zones = sync_collection::SyncedCollection<ZonesPolicy>;

}  // namespace zones_store
