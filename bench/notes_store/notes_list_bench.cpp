// `notes_list` over 5,000 stored notes, some large enough to be stored in
// chunks, offline (signed out, legacy mode), beside the store's raw load of
// the same collection in the same run. The command's overhead is what it adds
// to the load: the legacy file and mode checks, the failed upload, the sort
// and writing the reply. Goal: at most 25 % above the load.
// BM_NotesListOverLoad times load and command in pairs and reports the median
// overhead.
#include "local_store/collection_loader.hpp"
#include "notes_store/commands.hpp"
#include "notes_store/notes.hpp"
#include "notes_store/records.hpp"
#include "support/benchmark_run.hpp"
#include "support/offline_install.hpp"
#include "support/sample_records.hpp"
#include "sync_collection/commands.hpp"
#include "json/write.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>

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
        bench::store_records(install_.store(), "notes", note_count, [](int index) {
            auto note = sample_note(index);
            return bench::SampleRecord{note.id, json::write_text(note), note.updatedAt, index % large_every == 0};
        });
    }

    local_store::UserStore& store() { return install_.store(); }
    notes_store::NotesServices services() { return {store(), install_.session(), {}}; }
    command::CommandReply notes_list()
    {
        static const auto entries = notes_store::commands();
        return install_.run(entries, "notes_list");
    }

private:
    bench::OfflineInstall install_{"notes-bench"};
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

// The goal itself: load and command timed in pairs.
void BM_NotesListOverLoad(benchmark::State& state)
{
    fixture();  // built outside the timing
    bench::time_command_over_load(
        state, 30, [] { benchmark::DoNotOptimize(fixture().notes_list()); },
        [] { benchmark::DoNotOptimize(load_notes()); });
}

BENCHMARK(BM_StoreLoadNotes)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_NotesListRecords)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_NotesListCommand)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_NotesReplyText)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_NotesListOverLoad)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
