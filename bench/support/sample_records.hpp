#pragma once
// Records that look like a user's, stored the way the synced collection keeps them.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "local_store/user_store.hpp"
#include "records/task.hpp"

namespace bench {

// Which rows a store of sample records holds beside each record's own.
enum class Outbox { none, queued };

// One record as it is sealed into its row, or into chunks as a large one is.
struct SampleRecord {
    std::string id;
    std::string text;
    std::int64_t updated_at = 0;
    bool chunked = false;
};

// Stores records make(0) to make(count - 1) of `collection` in one transaction (the
// per-object writer would open the store once per record), queued for upload too
// when asked, as an offline save leaves them (chunked ones never are). Stops the
// process on any failure: a
// benchmark on a half-filled store would measure the wrong thing.
void store_records(local_store::UserStore& store, std::string_view collection, int count,
                   const std::function<SampleRecord(int)>& make, Outbox outbox = Outbox::none);

records::Task sample_task(int index);

// Sample tasks 0 to count - 1, stored as store_records stores them.
void store_sample_tasks(local_store::UserStore& store, int count, Outbox outbox = Outbox::none);

}  // namespace bench
