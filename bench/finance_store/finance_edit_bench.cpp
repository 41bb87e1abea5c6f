// One finance edit on a document of 5,000 transactions, as a command makes it
// while signed out (load, edit, seal, store, and the import and push that
// fail at once), against the raw work of reading the same document: decrypting
// its stored payload and parsing it. The ratio of this run is printed at the end.
//
//   bench_finance_store            full run
//   bench_finance_store --short    a few seconds, to check that everything still runs
#include "backend_auth/run_session.hpp"
#include "finance_store/finance.hpp"
#include "local_store/object_reader.hpp"
#include "local_store/user_store.hpp"
#include "local_store/vault.hpp"
#include "platform/credentials/memory_credential_store.hpp"
#include "sqlite/statement.hpp"
#include "json/read.hpp"
#include "json/write.hpp"

#include <benchmark/benchmark.h>

#include "support/benchmark_run.hpp"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <stdexcept>

namespace {

using records::FinanceData;

// Times a complete finance edit against only decrypting and parsing the same kind of document. A
// fixture shared by both benchmarks stores a generated document once in a temporary folder and
// keeps a copy of its encrypted payload and key. The edit benchmark reopens and rewrites the
// stored document in each iteration, while the raw one works from the fixture's copy, so earlier
// edits do not affect it. Main looks up both times by name and prints their ratio.
constexpr int transaction_count = 5'000;

FinanceData make_document()
{
    // The fixed seed makes the merchants and amounts the same in every run, so timings can be
    // compared.
    std::mt19937 random(7);
    static const char* merchants[] = {"Bakery", "Rent", "Grocer", "Cinema", "Fuel", "Pharmacy", "Books", "Salary"};
    FinanceData document;
    for (int i = 0; i < transaction_count; ++i) {
        // The index drives the mix: every third transaction is "Home", every tenth is income, and
        // amounts run from 0 to 999.99.
        records::Transaction transaction{.id = "tx-" + std::to_string(i),
                                         .merchant = merchants[random() % 8],
                                         .category = i % 3 ? "Food" : "Home",
                                         .account = "",
                                         .tags = {"monthly"},
                                         .date =
                                             "2024-" + std::to_string(1 + i % 12) + "-" + std::to_string(1 + i % 28),
                                         .amount = static_cast<double>(random() % 100'000) / 100,
                                         .kind = i % 10 ? "expense" : "income"};
        // Only 715 of the 5,000 transactions carry a note, so parsing meets the field both present
        // and absent.
        if (i % 7 == 0)
            transaction.note = "split with a friend";
        document.transactions.push_back(std::move(transaction));
    }
    for (int i = 0; i < 40; ++i)
        document.entries.push_back({.id = "entry-" + std::to_string(i),
                                    .merchant = merchants[i % 8],
                                    .amount = 9.99 + i,
                                    .cadence = "monthly",
                                    .nextCharge = "2024-06-01",
                                    .category = "Bills"});
    return document;
}

struct Fixture {
    Fixture()
        : folder(make_folder())
        , context(folder / "data", std::make_shared<platform::credentials::MemoryCredentialStore>())
        , backend(context.credentials)
    {
        auto store = open();
        auto session = begin_session();
        if (!finance_store::save_finance({store, session}, make_document()))
            throw std::runtime_error("cannot store the document");
        auto select = *store.connection().prepare(
            "SELECT nonce, ciphertext FROM sync_objects WHERE collection = 'finance' AND object_id = 'root'");
        if (!*select.step())
            throw std::runtime_error("no stored document");
        // The views are valid only while the statement stays on this row; assigning them to
        // strings makes copies that outlive the statement and the store, both local to this
        // constructor.
        nonce = *select.blob_view(0);
        ciphertext = *select.blob_view(1);
        key = *local_store::load_local_vault_key(store);
    }
    // The fixture is a static object, so this runs at normal program exit, after the benchmarks
    // are done.
    ~Fixture() { std::filesystem::remove_all(folder); }

    local_store::UserStore open() { return *local_store::UserStore::open(context); }
    // Signed out: every save is stored and its push answered "Sign in to cloud sync first".
    backend_auth::Session begin_session() { return *backend_auth::Session::begin(backend); }

    // Static because it runs in the initialiser list, before any member exists. The pattern is a
    // local array since mkdtemp writes the final name into it.
    static std::filesystem::path make_folder()
    {
        char pattern[] = "/tmp/zintra-bench-XXXXXX";
        return mkdtemp(pattern);
    }

    // The declaration order matters: context is built from folder, and backend from the
    // credentials in context.
    std::filesystem::path folder;
    local_store::StoreContext context;
    backend_auth::Backend backend;
    std::string nonce, ciphertext;
    std::optional<local_store::VaultKey> key;
};

Fixture& fixture()
{
    // Built on the first call and then reused. Both benchmarks call this before their timed loop,
    // so storing the document is not measured, even when the library calls a benchmark several
    // times to settle its iteration count.
    static Fixture instance;
    return instance;
}

void BM_FinanceEdit(benchmark::State& state)
{
    auto& f = fixture();
    int round = 0;
    for (auto _ : state) {
        auto store = f.open();
        auto session = f.begin_session();
        finance_store::Services run{store, session};
        // Held from the load to the save and released at the end of each iteration, so the whole
        // read-change-write happens under one lock.
        auto lock = store.lock_sync(finance_store::collection);
        auto document = finance_store::load_finance(run);
        if (!document || document->transactions.size() != transaction_count) {
            state.SkipWithError("load failed");
            break;
        }
        // Each iteration changes the next transaction and wraps after 5,000, so every save has a
        // document that differs from the one loaded.
        document->transactions[static_cast<std::size_t>(round++ % transaction_count)].amount += 1;
        if (!finance_store::save_finance(run, *document))
            state.SkipWithError("save failed");
    }
}

// No store, session or lock is involved, only the payload kept in memory; this is the floor that
// the edit is compared with.
void BM_RawDecryptAndParse(benchmark::State& state)
{
    auto& f = fixture();
    for (auto _ : state) {
        // The collection and object names match the row the fixture selected.
        auto text = local_store::decrypt_object_payload(*f.key, "finance", "root", f.nonce, f.ciphertext);
        auto document = json::read_text<FinanceData>(*text);
        if (!document || document->transactions.size() != transaction_count)
            state.SkipWithError("raw read failed");
        // Keeps the compiler from discarding the parsed document as unused work.
        benchmark::DoNotOptimize(document);
    }
}

}  // namespace

BENCHMARK(BM_RawDecryptAndParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FinanceEdit)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    auto runs = bench::run_benchmarks(argc, argv);
    // The names must match the registered functions. If either has no result, the ratio line is
    // left out. Times are in seconds: 0.060 for the edit and 0.020 for the raw read print as 60.00
    // ms, 20.00 ms and ratio 3.00.
    auto edit = runs.seconds("BM_FinanceEdit"), raw = runs.seconds("BM_RawDecryptAndParse");
    if (edit && raw)
        std::printf("\nfinance edit of %d transactions: %.2f ms, raw decrypt and parse %.2f ms; time ratio %.2f\n",
                    transaction_count, *edit * 1e3, *raw * 1e3, *edit / *raw);
    return 0;
}
