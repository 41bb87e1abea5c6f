// `notes_list` over 5,000 stored notes, some large enough to be stored in
// chunks, offline (signed out, legacy mode), beside the store's raw load of
// the same collection in the same run. The command's overhead is what it adds
// to the load: the legacy file and mode checks, the failed upload, the sort
// and writing the reply. Goal: at most 25 % above the load.
// BM_NotesListOverLoad times load and command in pairs and reports the median
// overhead.
#include "backend_auth/backend.hpp"
#include "command/command.hpp"
#include "command/managed_state.hpp"
#include "local_store/collection_loader.hpp"
#include "local_store/object_rows.hpp"
#include "local_store/object_writer.hpp"
#include "local_store/random.hpp"
#include "local_store/user_store.hpp"
#include "local_store/vault.hpp"
#include "notes_store/commands.hpp"
#include "notes_store/notes.hpp"
#include "notes_store/records.hpp"
#include "platform/credentials/memory_credential_store.hpp"
#include "sqlite/transaction.hpp"
#include "support/paired_ratio.hpp"
#include "sync_collection/commands.hpp"
#include "json/write.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

namespace {

constexpr int note_count = 5'000;
// Every 1,000th note holds about 2 MB of text and is stored in chunks.
constexpr int large_every = 1000;

records::Note sample_note(int index)
{
    records::Note note;
    note.id = "note-" + std::to_string(index);
    note.title = "Meeting notes " + std::to_string(index);
    note.body = "Some **markdown** about the meeting, long enough to look like a real note.\n- one\n- two\n";
    if (index % large_every == 0)
        note.body.append(2'000'000, 'x');
    note.blocks = json::Value::array(
        {{{"id", "b" + std::to_string(index)}, {"type", "markdown"}, {"props", {{"text", "- one\n- two"}}}}});
    note.schemaVersion = 1;
    note.createdAt = 1714550400000 + index;
    note.updatedAt = 1714550400000 + static_cast<std::int64_t>(index) * 7 % 9973;
    note.tags = {"work", "meetings"};
    note.folderId = "folder-" + std::to_string(index % 12);
    return note;
}

class Fixture {
public:
    Fixture()
    {
        char pattern[] = "/tmp/zintra-notes-bench-XXXXXX";
        folder_ = mkdtemp(pattern);
        auto credentials = std::make_shared<platform::credentials::MemoryCredentialStore>();
        store_ = std::make_shared<local_store::StoreContext>(folder_, credentials);
        backend_ = std::make_shared<backend_auth::Backend>(credentials);
        state_.manage(store_);
        state_.manage(backend_);
        app_.state = &state_;
        fill();
    }
    ~Fixture() { std::filesystem::remove_all(folder_); }

    // The store opened anew, as each command opens it.
    local_store::UserStore& store()
    {
        auto opened = local_store::UserStore::open(*store_);
        if (!opened)
            std::abort();
        run_.reset();
        run_.emplace(std::move(*opened));
        return *run_;
    }
    notes_store::NotesServices services() { return {store(), *backend_, {}}; }
    command::CommandReply notes_list()
    {
        static const auto entries = notes_store::commands();
        return entries[0].run(command::CallContext{"notes_list", args_, "main", app_});
    }

private:
    // One transaction for the whole collection; the per-object writer would
    // open the store 5,000 times.
    void fill()
    {
        auto& run = store();
        auto key = run.vault_key();
        if (!key)
            std::abort();
        auto* connection = &run.connection();
        auto transaction = sqlite::Transaction::begin(*connection);
        if (!transaction)
            std::abort();
        for (int index = 0; index < note_count; ++index) {
            auto note = sample_note(index);
            auto text = json::write_text(note);
            std::vector<local_store::SyncObjectRow> rows;
            if (index % large_every == 0) {
                auto chunked = local_store::encrypt_object_chunks(**key, "notes", note.id, text, note.updatedAt);
                if (!chunked)
                    std::abort();
                rows = std::move(*chunked);
            } else {
                auto sealed = local_store::encrypt_object_payload(**key, "notes", note.id, text);
                if (!sealed)
                    std::abort();
                rows.push_back({"notes", note.id, sealed->nonce, sealed->ciphertext, std::nullopt, 0,
                                local_store::new_operation_id(), note.updatedAt, false});
            }
            for (const auto& row : rows)
                if (!local_store::upsert_sync_object_row(*connection, row))
                    std::abort();
        }
        if (!transaction->commit())
            std::abort();
    }

    std::filesystem::path folder_;
    std::shared_ptr<local_store::StoreContext> store_;
    std::optional<local_store::UserStore> run_;
    std::shared_ptr<backend_auth::Backend> backend_;
    command::ManagedState state_;
    command::AppHandle app_;
    json::Value args_ = json::Value::object();
};

Fixture& fixture()
{
    static Fixture shared;
    return shared;
}

auto load_notes() { return local_store::load_collection<notes_store::NotePolicy>(fixture().store(), "notes"); }

void BM_StoreLoadNotes(benchmark::State& state)
{
    for (auto _ : state) {
        auto loaded = load_notes();
        if (!loaded || loaded->size() != note_count)
            state.SkipWithError("load failed");
        benchmark::DoNotOptimize(loaded);
    }
}

// The reply is written text; once, outside the timing, it must read back as
// every note, the large ones whole.
bool answers_every_note(const command::CommandReply& reply)
{
    if (!reply || !reply->text())
        return false;
    json::Value listed = *reply;
    return listed.is_array() && listed.size() == note_count &&
           std::ranges::count_if(listed, [](const json::Value& note) {
               return note["body"].get_ref<const std::string&>().size() > 2'000'000;
           }) == note_count / large_every;
}

void BM_NotesListCommand(benchmark::State& state)
{
    if (!answers_every_note(fixture().notes_list()))
        state.SkipWithError("notes_list failed");
    for (auto _ : state) {
        auto reply = fixture().notes_list();
        if (!reply)
            state.SkipWithError("notes_list failed");
        benchmark::DoNotOptimize(reply);
    }
}

// The command's flow without writing the reply, and the reply alone.
void BM_NotesListRecords(benchmark::State& state)
{
    for (auto _ : state) {
        auto listed = notes_store::notes_list(fixture().services());
        if (!listed || listed->size() != note_count)
            state.SkipWithError("list failed");
        benchmark::DoNotOptimize(listed);
    }
}

void BM_NotesReplyText(benchmark::State& state)
{
    auto listed = notes_store::notes_list(fixture().services());
    if (!listed || listed->size() != note_count)
        state.SkipWithError("list failed");
    for (auto _ : state) {
        auto reply = sync_collection::list_reply(*listed);
        benchmark::DoNotOptimize(reply);
    }
}

// The goal itself, measured in pairs (bench::paired_ratio): the median of the
// per-pair overheads holds steadier than two separate runs on a busy machine.
void BM_NotesListOverLoad(benchmark::State& state)
{
    auto load = [] { benchmark::DoNotOptimize(load_notes()); };
    auto command = [] { benchmark::DoNotOptimize(fixture().notes_list()); };
    fixture();  // built outside the timing
    load();  // and the page cache warm
    for (auto _ : state) {
        auto times = bench::paired_ratio(30, command, load);
        state.counters["load_ms"] = times.baseline_ms;
        state.counters["command_ms"] = times.measured_ms;
        state.counters["overhead_pct"] = 100.0 * (times.ratio - 1.0);
    }
}

BENCHMARK(BM_StoreLoadNotes)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_NotesListRecords)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_NotesListCommand)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_NotesReplyText)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_NotesListOverLoad)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
