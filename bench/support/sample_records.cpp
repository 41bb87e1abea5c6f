/*
 * Fills a store with generated records by encrypting each one and writing its row directly, all
 * within a single write transaction. store_records() does the work for any collection and takes
 * the record from a callback; store_sample_tasks() supplies sample_task() as JSON for the "tasks"
 * collection. Any failure ends the process before the commit.
 */
#include "sample_records.hpp"

#include <cstdlib>
#include <string>
#include <vector>

#include "local_store/object_rows.hpp"
#include "local_store/object_writer.hpp"
#include "local_store/random.hpp"
#include "local_store/user_store.hpp"
#include "local_store/vault.hpp"
#include "local_store/write_transaction.hpp"
#include "json/write.hpp"

namespace bench {

void store_records(local_store::UserStore& store, std::string_view collection, int count,
                   const std::function<SampleRecord(int)>& make, Outbox outbox)
{
    auto key = store.vault_key();
    if (!key)
        std::abort();
    auto transaction = local_store::WriteTransaction::begin(store);
    if (!transaction)
        std::abort();
    auto& connection = transaction->connection();
    for (int index = 0; index < count; ++index) {
        auto record = make(index);
        // A chunked record becomes several rows and has no outbox form here, so asking for it
        // together with Outbox::queued stops the process.
        if (record.chunked) {
            auto rows =
                local_store::encrypt_object_chunks(**key, collection, record.id, record.text, record.updated_at);
            if (!rows || outbox == Outbox::queued)
                std::abort();
            for (const auto& row : *rows)
                if (!local_store::upsert_sync_object_row(connection, row))
                    std::abort();
            continue;
        }
        auto sealed = local_store::encrypt_object_payload(**key, collection, record.id, record.text);
        if (!sealed)
            std::abort();
        // Initialised by position, so the order must follow the fields of SyncObjectRow. Each
        // record gets an operation id of its own.
        local_store::SyncObjectRow row{
            std::string(collection),         record.id,         sealed->nonce, sealed->ciphertext, std::nullopt, 0,
            local_store::new_operation_id(), record.updated_at, false};
        if (!local_store::upsert_sync_object_row(connection, row))
            std::abort();
        // The same row goes to the outbox, so the stored object and its queued upload carry the
        // same operation id and ciphertext.
        if (outbox == Outbox::queued && !local_store::upsert_outbox_row(connection, row))
            std::abort();
    }
    if (!transaction->commit())
        std::abort();
}

records::Task sample_task(int index)
{
    records::Task task;
    task.id = "task-" + std::to_string(index);
    task.title = "Follow up on item " + std::to_string(index);
    task.description = "Some **markdown** notes about the task, long enough to look like real ones.";
    task.status = index % 3 == 0 ? records::TaskStatus::done : records::TaskStatus::todo;
    task.categoryId = "cat-seed-medium";
    task.estimatedMinutes = 30;
    task.scheduledStart = "2024-05-01T09:30";
    if (index % 4 == 0) {
        task.recurrence = records::TaskRecurrence{};
        // The two completions lie 604,800,000 ms apart, exactly the seven days between their
        // dates.
        task.recurrence->completions = {{"2024-05-01", 1714550400000}, {"2024-05-08", 1715155200000}};
        task.reminders = records::TaskReminders{std::vector<std::int64_t>{60, 10}, 15, "nudge"};
    }
    // For indexes from 0 up the update never precedes the creation: task 10 is created at +10 ms
    // and updated at +70 ms.
    task.createdAt = 1714550400000 + index;
    task.updatedAt = 1714550400000 + index * 7;
    task.tags = {"work", "follow-up"};
    return task;
}

void store_sample_tasks(local_store::UserStore& store, int count, Outbox outbox)
{
    store_records(
        store, "tasks", count,
        [](int index) {
            // The row takes its timestamp from the task itself, so it agrees with the one inside
            // the encrypted text. `chunked` keeps its default of false, which is what allows these
            // tasks to be queued.
            auto task = sample_task(index);
            return SampleRecord{task.id, json::write_text(task), task.updatedAt};
        },
        outbox);
}

}  // namespace bench
