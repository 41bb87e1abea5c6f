// Reading and writing a 10,000-record JSON array of a task-like record with
// our typed reader and writer, beside general parses of the same bytes as the
// yardstick: Boost.JSON with its monotonic resource (the bar the typed read
// must meet), simdjson (the anchor: the fastest DOM parse there is) and
// nlohmann. At the end the ratios of this run are printed, and the typed read
// is timed against Boost.JSON once more in alternating pairs, the steadier
// figure on a busy machine.
//
//   bench_json                 full run
//   bench_json --short         a few seconds, to check that everything still runs
#include <benchmark/benchmark.h>

#include "support/benchmark_run.hpp"
#include "support/paired_ratio.hpp"
#include <simdjson.h>

#include <algorithm>
#include <boost/json.hpp>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/form.hpp"
#include "json/read.hpp"
#include "json/write.hpp"

namespace {

// Builds 10,000 records from their index alone, writes them once to a shared JSON text, and has
// the parse benchmarks read that one text, so that their times can be divided by one another. The
// copy and write benchmarks start from the records instead, and the value read from a tree parsed
// before its timing. main runs the registered benchmarks first, then finds their results by name
// to print ratios, and last makes the paired comparison, which takes timings of its own.
// Throughput is counted against the size of the shared text, even where a benchmark does not touch
// it.
enum class Status { todo, in_progress, done };
// An enum has no members to hold a json_form as the records below do. The std::type_identity
// argument carries only the type, which lets argument-dependent lookup find this function in the
// namespace of Status.
constexpr auto json_form(std::type_identity<Status>)
{
    // No enumerators are passed, so the order of the names is all that ties them to Status; keep
    // both lists in step.
    return json::enumeration<Status>("todo", "in_progress", "done");
}

struct Reminders {
    std::optional<std::vector<std::int64_t>> leadMinutes;
    std::optional<std::int64_t> escalateEveryMinutes;
    std::optional<std::string> style;
    static constexpr auto json_form = json::record<Reminders>(
        "Reminders", json::optional("leadMinutes", &Reminders::leadMinutes).null_when_absent(),
        json::optional("escalateEveryMinutes", &Reminders::escalateEveryMinutes).null_when_absent(),
        json::optional("style", &Reminders::style).null_when_absent());
};

// json_form ties each member to its key, so a new member needs an entry there as well or the form
// knows nothing of it.
struct BenchTask {
    std::string id;
    std::string title;
    std::string description;
    Status status = Status::todo;
    std::optional<std::string> categoryId;
    std::optional<std::string> parentId;
    std::optional<std::int64_t> estimatedMinutes;
    std::optional<std::string> scheduledStart;
    std::optional<Reminders> reminders;
    std::optional<bool> autoCompleteOnEnd;
    std::int64_t createdAt = 0;
    std::int64_t updatedAt = 0;
    std::vector<std::string> tags;
    std::optional<std::string> ownerId;
    std::optional<std::string> priority;
    std::optional<std::string> dueDate;
    std::optional<std::string> dueTime;
    bool pinned = false;
    double progress = 0;
    std::int64_t revision = 0;
    static constexpr auto json_form = json::record<BenchTask>(
        "BenchTask", json::required("id", &BenchTask::id), json::required("title", &BenchTask::title),
        json::defaulted("description", &BenchTask::description), json::lenient("status", &BenchTask::status),
        json::optional("categoryId", &BenchTask::categoryId), json::optional("parentId", &BenchTask::parentId),
        json::optional("estimatedMinutes", &BenchTask::estimatedMinutes),
        json::optional("scheduledStart", &BenchTask::scheduledStart),
        json::optional("reminders", &BenchTask::reminders),
        json::optional("autoCompleteOnEnd", &BenchTask::autoCompleteOnEnd),
        json::required("createdAt", &BenchTask::createdAt), json::required("updatedAt", &BenchTask::updatedAt),
        json::defaulted("tags", &BenchTask::tags), json::optional("ownerId", &BenchTask::ownerId),
        json::optional("priority", &BenchTask::priority), json::optional("dueDate", &BenchTask::dueDate),
        json::optional("dueTime", &BenchTask::dueTime), json::defaulted("pinned", &BenchTask::pinned),
        json::defaulted("progress", &BenchTask::progress), json::defaulted("revision", &BenchTask::revision));
};

// The record at an index depends on nothing but that index, so the separate calls in fixture,
// BM_RecordsCopy and BM_TypedWrite give equal records.
std::vector<BenchTask> make_tasks(std::size_t count)
{
    std::vector<BenchTask> tasks;
    tasks.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        BenchTask task;
        // The number keeps twelve digits for the counts used here, so each id has the 36
        // characters and the shape of a UUID.
        task.id = "3f0c9a52-7c1e-4b8e-9d5a-" + std::to_string(100000000000 + i);
        task.title = "Prepare the quarterly review notes #" + std::to_string(i);
        // Every third description holds quotes and a newline, which the writer must escape and a
        // reader must unescape; the others are empty strings.
        task.description =
            i % 3 == 0 ? "Collect figures from finance, draft the summary and \"send\" it.\nThen follow up." : "";
        // The remainder is 0, 1 or 2, one for each enumerator; a larger modulus would cast to
        // values that have no name.
        task.status = static_cast<Status>(i % 3);
        if (i % 2 == 0)
            task.categoryId = "cat-" + std::to_string(i % 17);
        if (i % 5 == 0)
            task.parentId = "parent-" + std::to_string(i / 5);
        // Multiples of four have no estimate. The others run from 16 (index 1) to 134 (index 119),
        // since a remainder of 0 falls only on a multiple of four.
        if (i % 4 != 0)
            task.estimatedMinutes = static_cast<std::int64_t>(15 + i % 120);
        if (i % 6 == 0)
            task.scheduledStart = "2026-12-17T09:30:00Z";
        if (i % 7 == 0)
            task.reminders = Reminders{std::vector<std::int64_t>{5, 15, 60}, 10, "gentle"};
        // Gives all three states of an optional bool: index 0 leaves it absent, 1 sets false, 4
        // sets true.
        if (i % 3 == 1)
            task.autoCompleteOnEnd = i % 2 == 0;
        // Records are created one second apart, and each is updated a day (86,400,000 ms) after
        // its creation.
        task.createdAt = 1765900000000 + static_cast<std::int64_t>(i) * 1000;
        task.updatedAt = task.createdAt + 86400000;
        task.tags = {"work", "review", i % 2 ? "urgent" : "later"};
        task.ownerId = "user-42";
        if (i % 9 == 0)
            task.priority = "high";
        if (i % 4 == 0)
            task.dueDate = "2026-12-24";
        if (i % 8 == 0)
            task.dueTime = "17:00";
        task.pinned = i % 11 == 0;
        // Runs from 0 to 0.99 in hundredths, so most records carry a fraction that has to be
        // parsed and printed as a double.
        task.progress = static_cast<double>(i % 100) / 100.0;
        task.revision = static_cast<std::int64_t>(i % 13);
        tasks.push_back(std::move(task));
    }
    return tasks;
}

// Written at the first call and kept until exit. The benchmarks call it outside their timed loops,
// so neither building nor writing the records is in a parse's time.
const std::string& fixture()
{
    static const std::string text = json::write_text(make_tasks(10000));
    return text;
}

// Call it after the timed loop, when state.iterations() holds the number of passes made. For
// BM_RecordsCopy the bytes are those of the JSON text, not of the records in memory.
void set_bytes(benchmark::State& state)
{
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fixture().size()));
}

void BM_TypedRead(benchmark::State& state)
{
    const std::string& text = fixture();
    for (auto _ : state) {
        auto tasks = json::read_text<std::vector<BenchTask>>(text);
        // A failed read marks the benchmark as an error, so that an early exit from the parser is
        // not reported as a fast time.
        if (!tasks)
            state.SkipWithError(tasks.error().c_str());
        benchmark::DoNotOptimize(tasks);
    }
    set_bytes(state);
}

// The floor of any read into these records: building the same 10,000 records,
// each string and list allocated, by copying them.
void BM_RecordsCopy(benchmark::State& state)
{
    const auto tasks = make_tasks(10000);
    for (auto _ : state) {
        auto copy = tasks;
        benchmark::DoNotOptimize(copy);
    }
    set_bytes(state);
}

// The records equal those behind fixture() and go through the same write_text, so the bytes
// counted are exactly the bytes written.
void BM_TypedWrite(benchmark::State& state)
{
    auto tasks = make_tasks(10000);
    for (auto _ : state) {
        std::string text = json::write_text(tasks);
        benchmark::DoNotOptimize(text);
    }
    set_bytes(state);
}

// Uses Boost.JSON's default memory resource, so the tree's parts are allocated and freed one by
// one, unlike in the monotonic variant below.
void BM_BoostJsonParse(benchmark::State& state)
{
    const std::string& text = fixture();
    for (auto _ : state) {
        auto value = boost::json::parse(text);
        benchmark::DoNotOptimize(value);
    }
    set_bytes(state);
}

void BM_BoostJsonMonotonicParse(benchmark::State& state)
{
    const std::string& text = fixture();
    for (auto _ : state) {
        // Declared before value so that it is destroyed after it, as the tree lives in its memory.
        // A new one in each pass gives that memory back; a shared one would grow with every parse.
        boost::json::monotonic_resource resource;
        auto value = boost::json::parse(text, &resource);
        benchmark::DoNotOptimize(value);
    }
    set_bytes(state);
}

void BM_SimdjsonParse(benchmark::State& state)
{
    // simdjson reads a little past the end of its input, so it needs a padded copy; the copy is
    // made once, untimed.
    simdjson::padded_string text(fixture());
    // Kept across the passes, so its buffers are reused and later parses need no new ones. The
    // document points into the parser and holds only until the next parse.
    simdjson::dom::parser parser;
    for (auto _ : state) {
        auto document = parser.parse(text);
        if (document.error())
            state.SkipWithError(simdjson::error_message(document.error()));
        benchmark::DoNotOptimize(document);
    }
    set_bytes(state);
}

void BM_NlohmannParse(benchmark::State& state)
{
    const std::string& text = fixture();
    for (auto _ : state) {
        auto value = nlohmann::json::parse(text);
        benchmark::DoNotOptimize(value);
    }
    set_bytes(state);
}

void BM_ValueThenTypedRead(benchmark::State& state)
{
    // The path of command arguments: a parsed json::Value read into records.
    auto value = nlohmann::json::parse(fixture());
    for (auto _ : state) {
        // value is passed again in every pass, so each one starts from the same tree; parsing the
        // text is not part of the time.
        auto tasks = json::read_value<std::vector<BenchTask>>(value);
        if (!tasks)
            state.SkipWithError(tasks.error().c_str());
        benchmark::DoNotOptimize(tasks);
    }
    set_bytes(state);
}

// The typed read against Boost.JSON's monotonic parse, each parse's result
// dropped inside its own timing as in the benchmarks above.
void print_paired_ratio(int pairs)
{
    const std::string& text = fixture();
    auto typed = [&] {
        auto tasks = json::read_text<std::vector<BenchTask>>(text);
        benchmark::DoNotOptimize(tasks);
    };
    auto boost_monotonic = [&] {
        boost::json::monotonic_resource resource;
        auto value = boost::json::parse(text, &resource);
        benchmark::DoNotOptimize(value);
    };
    // The typed read goes first, as the measured side, and Boost.JSON second, as the baseline, so
    // a ratio below 1 means that the typed read was faster.
    auto times = bench::paired_ratio(pairs, typed, boost_monotonic);
    std::printf("%-50s %6.2f  (quartiles %.2f to %.2f; medians %.2f ms / %.2f ms; %d pairs)\n",
                "typed read / Boost.JSON parse (monotonic), paired", times.ratio, times.ratio_low, times.ratio_high,
                times.measured_ms, times.baseline_ms, pairs);
}

}  // namespace

// A benchmark is registered under its function's name, and main looks results up by those strings,
// so renaming a function means changing its print_ratio lines too. BM_BoostJsonParse,
// BM_NlohmannParse and BM_ValueThenTypedRead are in no ratio and show only in the benchmark
// listing.
BENCHMARK(BM_TypedRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BoostJsonMonotonicParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SimdjsonParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BoostJsonParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NlohmannParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecordsCopy)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TypedWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ValueThenTypedRead)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // Only looked up, not removed, so the flag is still in argv for run_benchmarks.
    const bool short_run =
        std::any_of(argv + 1, argv + argc, [](const char* arg) { return std::string_view(arg) == "--short"; });
    auto runs = bench::run_benchmarks(argc, argv);
    std::printf("\nTime ratios of this run (below 1: faster than the baseline)\n");
    runs.print_ratio("typed read / Boost.JSON parse (monotonic)", "BM_TypedRead", "BM_BoostJsonMonotonicParse");
    runs.print_ratio("typed read / simdjson parse", "BM_TypedRead", "BM_SimdjsonParse");
    runs.print_ratio("Boost.JSON parse (monotonic) / simdjson parse", "BM_BoostJsonMonotonicParse", "BM_SimdjsonParse");
    runs.print_ratio("records copy / simdjson parse", "BM_RecordsCopy", "BM_SimdjsonParse");
    // Shows how far the typed read stands above its floor, the cost of allocating and filling the
    // same records.
    runs.print_ratio("typed read / records copy", "BM_TypedRead", "BM_RecordsCopy");
    runs.print_ratio("typed write / typed read", "BM_TypedWrite", "BM_TypedRead");
    // Both counts are odd, so the median is the ratio of one actual pair.
    print_paired_ratio(short_run ? 3 : 201);
    return 0;
}
