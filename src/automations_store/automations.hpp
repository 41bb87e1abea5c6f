#pragma once
// The user's automations as a synced collection. The front end and the
// backend run them; the store keeps the records and their run counters as
// it is given them.
#include "local_store/user_store.hpp"
#include "records/automation.hpp"
#include "sync_collection/collection.hpp"

#include <expected>
#include <string>
#include <string_view>

namespace automations_store {

inline constexpr std::string_view migration_marker = "migration.automations.v1";

// Writes the migration marker the first time; it migrates no data.
std::expected<void, std::string> run_automations_migration(local_store::UserStore& store);

// A blank status reads as "active"; everything else is kept as given.
records::Automation normalize_automation(records::Automation automation);

// Equal stamps go the server's way everywhere: the merge serves its copy, the
// import and the queueing of newer local records leave the local one alone.
// A legacy save lands locally, then goes out stamped one past the server's
// copy; records the server no longer lists are removed unless still queued.
struct AutomationsPolicy : sync_collection::StampedCollection<records::Automation> {

    static void normalize(records::Automation& automation) { automation = normalize_automation(std::move(automation)); }
    static std::expected<void, std::string> migrate(local_store::UserStore& store)
    {
        return run_automations_migration(store);
    }
};

}  // namespace automations_store
