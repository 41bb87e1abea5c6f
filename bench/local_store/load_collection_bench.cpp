// Loading a collection of 10,000 task-like records (a few of them large
// enough to be chunked) against the raw work inside it: decrypting and
// parsing the same payloads held in memory. The load's overhead is what the
// store adds: opening the file, the query, row reads and chunk grouping.
#include "local_store/collection_loader.hpp"
#include "local_store/database.hpp"
#include "local_store/object_writer.hpp"
#include "local_store/random.hpp"
#include "local_store/user_store.hpp"
#include "local_store/vault.hpp"
#include "platform/credentials/memory_credential_store.hpp"
#include "sqlite/statement.hpp"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <random>

namespace {

// Fills an encrypted store in a temporary folder with tasks from a fixed random seed, then times
// three amounts of work on the same rows: reading them, loading them as records, and decrypting
// and parsing copies held in memory. One shared Fixture seeds the store, commits, and reads the
// payloads back for the in-memory case. The first two benchmarks open the store in every pass, so
// opening counts in their time; the third opens it once, before its loop, for the key.
struct BenchTask {
    std::string id, title, notes, status;
    std::vector<std::string> tags;
    std::int64_t createdAt = 0, updatedAt = 0;
    std::optional<std::string> dueDate;
    int priority = 0;
};

// Given to load_collection as its policy. The raw benchmark calls the same parse, so both sides
// pay the same for JSON and their difference lies elsewhere.
struct BenchTaskPolicy {
    using Record = BenchTask;
    static std::expected<std::string, std::string> serialize(const BenchTask& task)
    {
        nlohmann::ordered_json value{{"id", task.id},
                                     {"title", task.title},
                                     {"notes", task.notes},
                                     {"status", task.status},
                                     {"tags", task.tags},
                                     {"createdAt", task.createdAt},
                                     {"updatedAt", task.updatedAt},
                                     {"priority", task.priority}};
        // An absent date is left out rather than written as null: parse takes any dueDate that is
        // present as a string, and null would make it throw.
        if (task.dueDate)
            value["dueDate"] = *task.dueDate;
        return value.dump();
    }
    static std::expected<BenchTask, std::string> parse(std::string_view text)
    {
        // The last argument turns off parse exceptions, so malformed text comes back as a
        // discarded value and becomes the error below.
        auto value = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
        if (value.is_discarded() || !value.is_object())
            return std::unexpected(std::string("not a task"));
        BenchTask task;
        task.id = value.value("id", "");
        task.title = value.value("title", "");
        task.notes = value.value("notes", "");
        task.status = value.value("status", "");
        task.tags = value.value("tags", std::vector<std::string>{});
        // The type of the default decides what value() returns. A plain 0 would read these times
        // as int, too narrow for 1,700,000,000,000.
        task.createdAt = value.value("createdAt", std::int64_t{0});
        task.updatedAt = value.value("updatedAt", std::int64_t{0});
        task.priority = value.value("priority", 0);
        if (value.contains("dueDate"))
            task.dueDate = value["dueDate"].get<std::string>();
        return task;
    }
};

constexpr int record_count = 10'000;
constexpr int chunked_every = 2'000;  // five chunked records

// Adds whole words until the length is reached, so the text can run over by up to 7 characters:
// the longest words have 7 letters and a space follows each. A length of 0 gives an empty string.
std::string words(std::mt19937& random, std::size_t length)
{
    static const char* vocabulary[] = {"plan",    "review", "draft", "call", "budget", "design", "ship",  "notes",
                                       "meeting", "follow", "up",    "with", "the",    "team",   "about", "release"};
    std::string text;
    while (text.size() < length) {
        text += vocabulary[random() % 16];
        text += ' ';
    }
    return text;
}

struct Fixture {
    Fixture()
        : folder(make_folder())
        , context(folder / "data", std::make_shared<platform::credentials::MemoryCredentialStore>())
    {
        // The rows are those put_object writes, built in one transaction so
        // that seeding does not pay 10,000 commits.
        auto run = *local_store::UserStore::open(context);
        auto& db = run.connection();
        auto key = **run.vault_key();
        if (!db.execute("BEGIN"))
            throw std::runtime_error("cannot begin");
        std::mt19937 random(42);
        for (int i = 0; i < record_count; ++i) {
            // A braced list is evaluated from left to right, so the title always draws from the
            // generator before the notes and the seed gives the same tasks each run. The long
            // notes fall on indexes 7, 2007, 4007, 6007 and 8007. Due days run from 10 to 27,
            // always two digits.
            BenchTask task{"task-" + std::to_string(i),
                           words(random, 20 + random() % 60),
                           i % chunked_every == 7 ? words(random, 1'700'000) : words(random, 50 + random() % 800),
                           i % 3 ? "open" : "done",
                           {"work", i % 2 ? "home" : "errand"},
                           1'700'000'000'000 + i,
                           1'700'000'500'000 + i,
                           i % 4 ? std::optional<std::string>("2026-12-" + std::to_string(10 + i % 18)) : std::nullopt,
                           i % 5};
            store(db, key, task, task.updatedAt);
        }
        // read_payloads opens the store a second time, and another SQLite connection sees only
        // committed rows, so the commit must come first.
        if (!db.execute("COMMIT"))
            throw std::runtime_error("cannot commit");
        read_payloads();
    }
    // Runs at program exit, since the only instance is a function-local static; the stores that
    // the benchmarks open are locals and closed by then.
    ~Fixture() { std::filesystem::remove_all(folder); }

    // Writes one task as a single row or as several chunk rows, each to both the objects and the
    // outbox. It opens no transaction: the constructor's BEGIN and COMMIT enclose all calls, and a
    // throw here leaves before the COMMIT.
    static void store(sqlite::Connection& db, const local_store::VaultKey& key, const BenchTask& task, std::int64_t at)
    {
        std::string text = *BenchTaskPolicy::serialize(task);
        std::vector<local_store::SyncObjectRow> rows;
        // Compares the length after sealing, not that of the plain text, since the ciphertext is
        // what the row must hold.
        if (local_store::sealed_text_length(text.size()) > local_store::max_single_row_ciphertext) {
            rows = *local_store::encrypt_object_chunks(key, "tasks", task.id, text, at);
        } else {
            auto sealed = *local_store::encrypt_object_payload(key, "tasks", task.id, text);
            rows.push_back({"tasks", task.id, sealed.nonce, sealed.ciphertext, std::nullopt, 0,
                            local_store::new_operation_id(), at, false});
        }
        for (const auto& row : rows)
            if (!local_store::upsert_sync_object_row(db, row) || !local_store::upsert_outbox_row(db, row))
                throw std::runtime_error("cannot write " + row.object_id);
    }

    static std::filesystem::path make_folder()
    {
        // mkdtemp overwrites the six X in place, so this must be a writable array and not a
        // pointer to a literal. The path returned is a copy, made before the array goes away.
        char pattern[] = "/tmp/zintra-bench-XXXXXX";
        return mkdtemp(pattern);
    }

    // The rows as stored, held in memory for the raw measurement.
    void read_payloads()
    {
        auto store = *local_store::UserStore::open(context);
        // The grouping below looks only at the last group, so pieces of one task must arrive side
        // by side; ORDER BY object_id sees to that and also sets the order in which they are
        // joined. Rows with an empty nonce are left out.
        auto select = *store.connection().prepare(
            "SELECT object_id, nonce, ciphertext, chunk_metadata IS NOT NULL FROM sync_objects "
            "WHERE collection = 'tasks' AND length(nonce) > 0 ORDER BY object_id");
        while (*select.step()) {
            // The blobs are copied into strings because SQLite's column memory is valid only until
            // the next step.
            Payload payload{*select.text(0), std::string(*select.blob_view(1)), std::string(*select.blob_view(2))};
            if (*select.integer(3)) {
                std::string parent = payload.object_id.substr(0, payload.object_id.find(":chunk:"));
                // rfind from position 0 is a prefix test. The colon keeps similar ids apart:
                // without it, parent "task-7" would also match a group that begins with
                // "task-70:chunk:".
                if (chunked.empty() || chunked.back().front().object_id.rfind(parent + ":", 0) != 0)
                    chunked.emplace_back();
                chunked.back().push_back(std::move(payload));
            } else {
                plain.push_back(std::move(payload));
            }
        }
    }

    struct Payload {
        std::string object_id, nonce, ciphertext;
    };

    // Must stay declared before context: members are initialised in this order, and the context's
    // path is built from folder.
    std::filesystem::path folder;
    local_store::StoreContext context;
    std::vector<Payload> plain;
    // One inner list per chunked task, never empty, since a new list gets its first piece at once;
    // front() relies on this.
    std::vector<std::vector<Payload>> chunked;
};

// Built by whichever benchmark runs first, ahead of its timed loop, so seeding is in no result.
Fixture& fixture()
{
    static Fixture instance;
    return instance;
}

void BM_LoadCollection(benchmark::State& state)
{
    auto& f = fixture();
    for (auto _ : state) {
        auto store = *local_store::UserStore::open(f.context);
        auto tasks = local_store::load_collection<BenchTaskPolicy>(store, "tasks");
        // The count also shows that each chunked task came back as one record and not as its
        // pieces.
        if (!tasks || tasks->size() != record_count)
            state.SkipWithError("load failed");
        benchmark::DoNotOptimize(tasks);
    }
    state.SetItemsProcessed(state.iterations() * record_count);
}

void BM_RawDecryptAndParse(benchmark::State& state)
{
    auto& f = fixture();
    auto store = *local_store::UserStore::open(f.context);
    auto key = **store.vault_key();
    for (auto _ : state) {
        std::vector<BenchTask> tasks;
        for (const auto& payload : f.plain) {
            auto text =
                local_store::decrypt_object_payload(key, "tasks", payload.object_id, payload.nonce, payload.ciphertext);
            tasks.push_back(*BenchTaskPolicy::parse(*text));
        }
        // Each piece is decrypted under its own row id, and parsing waits for the join, as a
        // single piece is not a whole JSON document.
        for (const auto& pieces : f.chunked) {
            std::string joined;
            for (const auto& piece : pieces)
                joined +=
                    *local_store::decrypt_object_payload(key, "tasks", piece.object_id, piece.nonce, piece.ciphertext);
            tasks.push_back(*BenchTaskPolicy::parse(joined));
        }
        // 9,995 plain tasks and 5 joined ones make 10,000. Only the count is compared; the chunked
        // tasks come last here, unlike in id order.
        if (tasks.size() != record_count)
            state.SkipWithError("raw count differs");
        benchmark::DoNotOptimize(tasks);
    }
    state.SetItemsProcessed(state.iterations() * record_count);
}

// The store's share alone: the load's statement with every row read and nothing decrypted.
void BM_ReadRowsOnly(benchmark::State& state)
{
    auto& f = fixture();
    for (auto _ : state) {
        auto store = *local_store::UserStore::open(f.context);
        auto& db = store.connection();
        auto select = *db.prepare("SELECT object_id, nonce, ciphertext, chunk_metadata, deleted, client_updated_at, "
                                  "updated_at FROM sync_objects WHERE collection = ?1 ORDER BY object_id");
        (void)select.bind_all(std::string_view("tasks"));
        std::size_t bytes = 0;
        // Summing the ciphertext sizes touches the blob of every row through a view, without a
        // copy into a string.
        while (*select.step())
            bytes += select.blob_view(2)->size();
        benchmark::DoNotOptimize(bytes);
    }
}

// All three report milliseconds and run for at least two seconds each, so their times can be set
// side by side: the load less the raw work is the store's overhead.
BENCHMARK(BM_ReadRowsOnly)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_LoadCollection)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_RawDecryptAndParse)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

// Stands outside the unnamed namespace because it defines main, which must be a global function.
BENCHMARK_MAIN();
