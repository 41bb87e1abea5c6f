#pragma once
// The front end's finance commands: `finance_load`, `finance_replace` (`data`),
// and a save and a delete for each of accounts, transactions, goals, budgets
// and what-if snapshots. Each edit loads the document, changes one list and
// saves the whole document, under the collection's lock.
#include "command/command.hpp"

#include <vector>

namespace finance_store {

std::vector<command::CommandEntry> commands();

}  // namespace finance_store
