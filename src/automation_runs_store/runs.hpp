#pragma once
// The run history of automations. The backend records the runs; the list
// serves one automation's runs from the backend's list and keeps a copy of
// all runs for when the backend cannot be reached.
#include "backend_auth/run_session.hpp"
#include "command/command.hpp"
#include "local_store/user_store.hpp"
#include "records/automation.hpp"

#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace automation_runs_store {

// Makes the local copy hold exactly the given runs.
std::expected<void, std::string> replace_local_automation_runs(local_store::UserStore& store,
                                                               const std::vector<records::AutomationRun>& runs);

// The runs of one automation, the latest first: the backend's when it
// answers (and then stored as the local copy), the local copy otherwise.
// Fetched with the session of the store's user, and answered only while that
// user is still signed in.
std::expected<std::vector<records::AutomationRun>, std::string>
list_automation_runs(local_store::UserStore& store, backend_auth::Session& session, std::string_view automation_id);

// automation_runs_list (`automationId`).
std::vector<command::CommandEntry> commands();

}  // namespace automation_runs_store
