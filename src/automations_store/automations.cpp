/*
 * Supplies the two steps AutomationsPolicy calls for automations: recording the migration marker
 * and filling in a blank status.
 */
#include "automations_store/automations.hpp"

#include "local_store/meta.hpp"
#include "text/white_space.hpp"

namespace automations_store {

std::expected<void, std::string> run_automations_migration(local_store::UserStore& store)
{
    return local_store::mark_migration_done(store, migration_marker);
}

records::Automation normalize_automation(records::Automation automation)
{
    // The trimmed text is only tested, so a status of spaces becomes "active" while " paused "
    // keeps its spaces.
    if (text::trim_white_space(automation.status).empty())
        automation.status = "active";
    return automation;
}

}  // namespace automations_store
