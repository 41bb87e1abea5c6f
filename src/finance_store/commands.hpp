#pragma once
// The front end's finance commands: `finance_load`, `finance_replace` (`data`,
// and `base`), and a save (the record, and `base`) and a delete for each of
// accounts, transactions, goals, budgets and what-if snapshots. With `base`,
// the page's copy before its change, only what the page changed applies. Each
// edit loads the document, changes it and saves the whole document, under the
// collection's lock.
#include "command/command.hpp"

#include <vector>

namespace finance_store {

std::vector<command::CommandEntry> commands();

}  // namespace finance_store
