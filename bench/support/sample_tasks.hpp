#pragma once
// Tasks that look like a user's, stored the way the synced collection keeps them.
#include "local_store/user_store.hpp"
#include "records/task.hpp"

namespace bench {

records::Task sample_task(int index);

// Stores sample tasks 0 to count - 1 in one transaction (the per-object writer would
// open the store once per task). Stops the process on any failure: a benchmark on a
// half-filled store would measure the wrong thing.
void store_sample_tasks(local_store::UserStore& store, int count);

}  // namespace bench
