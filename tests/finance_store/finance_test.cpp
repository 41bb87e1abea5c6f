// The finance commands through the command table: offline, against a server
// that comes and goes, under concurrent edits, and at the one-time import.
#include "devices/collection_device.hpp"
#include "finance_store/commands.hpp"
#include "finance_store/finance.hpp"
#include "local_store/declared_record_policy.hpp"
#include "local_store/guarded_write.hpp"
#include "local_store/object_reader.hpp"
#include "local_store/object_writer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <random>
#include <thread>

namespace {

using devices::CommandDevice;

// The finance document as a server that keeps no stamp serves it: what it
// stored under "root", or an empty object for a user who never stored one.
void serve_finance_without_stamps(fake_backend::FakeBackend& server)
{
    server.route("GET", "/v1/workspace/finance",
                 [&server](const fake_backend::RecordedRequest& request, const std::optional<std::string>& user) {
                     if (request.path != "/v1/workspace/finance")
                         return fake_backend::Reply{404, R"({"error":{"message":"Not found"}})"};
                     if (!user)
                         return fake_backend::Reply{401, R"({"error":{"message":"Unauthorized"}})"};
                     auto stored = server.object(*user, "finance", "root");
                     // A deleted document and one that was never stored both read as an empty
                     // object. No stamp goes with it, so a device has nothing to send as the base
                     // of its next write.
                     return fake_backend::Reply{200, stored && !stored->deleted ? stored->data.dump() : "{}"};
                 });
}

// Only the id and amount vary between tests. The amount can be set so that two records with the
// same id can be told apart.
json::Value transaction(const std::string& id, double amount = 12.5)
{
    return {{"id", id},      {"merchant", "Bakery"}, {"category", "Food"}, {"account", ""},
            {"tags", {"x"}}, {"date", "2024-05-01"}, {"amount", amount},   {"kind", "expense"}};
}

// Keeps the document's order and its duplicates, as some tests check both.
std::vector<std::string> transaction_ids(const json::Value& document)
{
    std::vector<std::string> ids;
    for (const auto& entry : document.at("transactions"))
        ids.push_back(entry.at("id").get<std::string>());
    return ids;
}

// The array form, with fields by position: id, name, and further on the balance of 10. Later tests
// rely on the name "Account " plus the id.
json::Value account(const std::string& id) { return {id, "Account " + id, "bank", "1234", 10, "sky"}; }

// For checks where the order in which merged records end up does not matter. It takes the list
// itself, so it serves accounts and transactions alike.
std::vector<std::string> sorted_ids(const json::Value& list)
{
    std::vector<std::string> ids;
    for (const auto& entry : list)
        ids.push_back(entry.at("id").get<std::string>());
    std::ranges::sort(ids);
    return ids;
}

// One user on two devices, `device` and `desktop`, against one server.
struct Finance {
    Finance()
        : user(server.add_account("ada@example.com", "secret-password"))
        , device(finance_store::commands(), server, user)
        , desktop(finance_store::commands(), server, user)
    {
    }
    json::Value load() { return device.ok("finance_load"); }
    // About a million failures, which no test uses up, so the server stays down until
    // clear_faults().
    void server_down() { server.fail_next("/v1/workspace/finance", 503, 1 << 20); }
    // Reads the server's storage directly, without a request, so neither faults nor hooks affect
    // it. The result is null when nothing was ever stored.
    json::Value on_server() const
    {
        auto stored = server.object(user, "finance", "root");
        return stored ? stored->data : json::Value();
    }

    // Declared first because the user and both devices are built from it; it also outlives them
    // when the struct is destroyed.
    fake_backend::FakeBackend server;
    std::string user;
    CommandDevice device;
    CommandDevice desktop;
};

TEST(FinanceOffline, ANewStoreServesTheDefaultDocumentAndWritesNothing)
{
    CommandDevice device(finance_store::commands());
    EXPECT_EQ(device.ok("finance_load"),
              json::Value::parse(R"({"accounts":[],"transactions":[],"subscriptions":[],"bills":[],"entries":[],
                  "goals":[],"budgets":[],"settings":{"balanceCheckpoints":[],"startingBalance":0.0,
                  "startingBalanceDate":"","reservePercent":25.0,"hiddenCategories":[]},"snapshots":[]})"));
    // No row after the load shows that the document above was made up for the reply and not
    // stored.
    EXPECT_EQ(device.objects("finance"), 0);
}

TEST(FinanceOffline, SavesReplaceTheFirstSameKeyAndDeletesRemoveEveryOne)
{
    CommandDevice device(finance_store::commands());
    // The id t stands at both ends and the budget names differ only in case, so the checks below
    // can tell first match from every match and exact keys from similar ones.
    json::Value data = {{"transactions", {transaction("t"), transaction("u"), transaction("t", 7)}},
                        {"budgets", {{{"name", "food"}, {"budget", 1}}, {{"name", "Food"}, {"budget", 2}}}}};
    EXPECT_EQ(device.ok("finance_replace", {{"data", data}})["status"], "savedLocally");
    EXPECT_EQ(device.ok("finance_transaction_save", {{"transaction", transaction("t", 99)}})["status"], "savedLocally");
    EXPECT_EQ(device.ok("finance_transaction_save", {{"transaction", transaction("T")}})["status"], "savedLocally");
    EXPECT_EQ(device.ok("finance_budget_delete", {{"name", "food"}})["status"], "savedLocally");
    // Deleting an id that does not exist counts as success and changes nothing.
    EXPECT_EQ(device.ok("finance_account_delete", {{"id", "nobody"}})["status"], "savedLocally");
    auto document = device.ok("finance_load");
    // Saving t replaced the first copy in place and left the last one at 7. T matched neither and
    // went to the end.
    EXPECT_EQ(transaction_ids(document), (std::vector<std::string>{"t", "u", "t", "T"}));
    EXPECT_EQ(document["transactions"][0]["amount"], 99.0);
    EXPECT_EQ(document["transactions"][2]["amount"], 7.0);
    EXPECT_EQ(document["budgets"], json::Value::parse(R"([{"name":"Food","budget":2.0}])"));

    EXPECT_EQ(device.ok("finance_transaction_delete", {{"id", "t"}})["status"], "savedLocally");
    EXPECT_EQ(transaction_ids(device.ok("finance_load")), (std::vector<std::string>{"u", "T"}));

    EXPECT_EQ(device.ok("finance_snapshot_save", {{"snapshot",
                                                   {{"id", "w"},
                                                    {"name", "Plan"},
                                                    {"createdAt", "old"},
                                                    {"updatedAt", "old"},
                                                    {"reservePercent", 30}}}})["status"],
              "savedLocally");
    // A goal may also be sent as an array of its fields; the load gives it back as an object with
    // names.
    EXPECT_EQ(device.ok("finance_goal_save", {{"goal", {"g", "Car", 1000, 0, 50, "2025-01-01", "sky"}}})["status"],
              "savedLocally");
    document = device.ok("finance_load");
    // The save keeps the time it was sent and does not put in one of its own.
    EXPECT_EQ(document["snapshots"][0]["updatedAt"], "old");
    EXPECT_EQ(document["snapshots"][0]["reservePercent"], 30.0);
    EXPECT_EQ(document["goals"][0]["target"], 1000.0);
}

TEST(FinanceOffline, BadArgumentsAreRefusedAndTheStoredDocumentStaysReadable)
{
    CommandDevice device(finance_store::commands());
    EXPECT_EQ(device.ok("finance_transaction_save", {{"transaction", transaction("t")}})["status"], "savedLocally");
    // The value is refused while the arguments are read, before the command can touch the stored
    // document.
    EXPECT_EQ(device
                  .invoke("finance_transaction_save",
                          {{"transaction", transaction("u", std::numeric_limits<double>::infinity())}})
                  .error(),
              "invalid args `transaction` for command `finance_transaction_save`: invalid value: floating point "
              "`inf`, expected a finite number");
    EXPECT_EQ(device.invoke("finance_replace").error(),
              "invalid args `data` for command `finance_replace`: command finance_replace missing required key data");
    EXPECT_FALSE(device.invoke("finance_transaction_delete", {{"id", 3}}));
    // Settings may be left out of the data, but an explicit null is refused.
    EXPECT_FALSE(device.invoke("finance_replace", {{"data", {{"settings", nullptr}}}}));
    // None of the refused calls left a trace: u is absent and t is still there.
    EXPECT_EQ(transaction_ids(device.ok("finance_load")), std::vector<std::string>{"t"});
}

TEST(FinanceSynced, AnEditMadeWhileTheServerIsDownSurvivesTheNextLoadAndReachesTheServer)
{
    Finance finance;
    EXPECT_EQ(finance.device.ok("finance_transaction_save", {{"transaction", transaction("before")}})["status"],
              "synced");
    EXPECT_EQ(transaction_ids(finance.on_server()), std::vector<std::string>{"before"});

    // Enough failures for this one save to give up on the server; clear_faults() drops what is
    // left of them.
    finance.server.fail_next("/v1/workspace/finance", 503, 3);
    EXPECT_EQ(finance.device.ok("finance_transaction_save", {{"transaction", transaction("offline")}})["status"],
              "savedLocally");
    finance.server.clear_faults();
    EXPECT_EQ(transaction_ids(finance.on_server()), std::vector<std::string>{"before"});

    // The server answers reads again but refuses the first write.
    finance.server.fail_next("/v1/workspace/finance/root", 500, 1);
    // The load reads the server's copy, merges the waiting edit and fails to send it. The reply
    // still shows both records, while the server keeps just the first.
    EXPECT_EQ(transaction_ids(finance.load()), (std::vector<std::string>{"before", "offline"}));
    EXPECT_EQ(transaction_ids(finance.on_server()), std::vector<std::string>{"before"});

    // The edit is still marked as unsent after the failed write, so this load sends it without
    // another save.
    EXPECT_EQ(transaction_ids(finance.load()), (std::vector<std::string>{"before", "offline"}));
    EXPECT_EQ(transaction_ids(finance.on_server()), (std::vector<std::string>{"before", "offline"}));

    // Pushed and clean: the server's copy is taken again.
    finance.server.put_object(finance.user, "finance", "root", {{"transactions", {transaction("elsewhere")}}});
    EXPECT_EQ(transaction_ids(finance.load()), std::vector<std::string>{"elsewhere"});
}

TEST(FinanceSynced, TwentyOverlappingEditsAllLand)
{
    Finance finance;
    // Gets the first sync out of the way, so the threads meet an ordinary synced document.
    finance.load();
    constexpr int edits = 20;
    std::vector<std::thread> threads;
    // Counted atomically: the threads' flags in one vector<bool> would share a word.
    std::atomic<int> succeeded = 0;
    for (int i = 0; i < edits; ++i) {
        // i is taken by value, because the loop goes on changing it while the threads run.
        threads.emplace_back([&, i] {
            auto reply =
                finance.device.invoke("finance_transaction_save", {{"transaction", transaction(std::to_string(i))}});
            if (reply && (*reply)["status"].is_string())
                ++succeeded;
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(succeeded.load(), edits);
    // The order in which the edits landed is open, so both lists are sorted. They sort as text,
    // which puts "10" before "2", but alike on both sides.
    auto ids = transaction_ids(finance.load());
    std::ranges::sort(ids);
    std::vector<std::string> expected;
    for (int i = 0; i < edits; ++i)
        expected.push_back(std::to_string(i));
    std::ranges::sort(expected);
    EXPECT_EQ(ids, expected);
    auto server_ids = transaction_ids(finance.on_server());
    std::ranges::sort(server_ids);
    EXPECT_EQ(server_ids, expected);
}

TEST(FinanceSynced, ATokenRefusedTwiceDuringASaveSignsOutAndTheEditWaitsInTheUsersStore)
{
    Finance finance;
    finance.load();
    // Taken while the user is still signed in. After the sign-out the device works on another
    // store, and this reference still leads to the user's own.
    auto& users_store = finance.device.store();
    // Two refusals, because the first alone does not end the session.
    finance.server.fail_next("/v1/workspace/finance/root", 401, 2);
    EXPECT_EQ(finance.device.ok("finance_transaction_save", {{"transaction", transaction("t")}})["status"],
              "savedLocally");
    EXPECT_EQ(transaction_ids(finance.load()), std::vector<std::string>{}) << "signed out: the signed-out store";
    auto kept = local_store::get_object<local_store::DeclaredRecordPolicy<records::FinanceData>>(
        users_store, finance_store::collection, finance_store::root_id);
    // The outer check tells whether the read worked, the inner one whether there is a record.
    ASSERT_TRUE(kept && *kept);
    EXPECT_EQ((*kept)->transactions.size(), 1u);
    auto version = local_store::read_row_version(users_store, finance_store::collection, finance_store::root_id);
    ASSERT_TRUE(version && *version);
    EXPECT_TRUE((*version)->dirty) << "sent by the next load of this user";
}

TEST(FinanceTwoDevices, EditsOfBothDevicesMergeWhetherOrNotOneWasOffline)
{
    for (bool laptop_offline : {true, false}) {
        Finance finance;
        // Both devices load before any edit, so they start from the same synced state.
        finance.load();
        finance.desktop.ok("finance_load");
        if (laptop_offline)
            finance.server_down();
        EXPECT_EQ(finance.device.ok("finance_account_save", {{"account", account("laptop")}})["status"],
                  laptop_offline ? "savedLocally" : "synced");
        // Cleared before the desktop saves, so only the laptop misses the server.
        finance.server.clear_faults();
        EXPECT_EQ(finance.desktop.ok("finance_account_save", {{"account", account("desktop")}})["status"], "synced");

        const std::vector<std::string> both{"desktop", "laptop"};
        // The order of these checks matters: in the offline round, the laptop's account reaches
        // the server only through this load, so the server and the desktop are looked at
        // afterwards.
        EXPECT_EQ(sorted_ids(finance.load()["accounts"]), both) << laptop_offline;
        EXPECT_EQ(sorted_ids(finance.on_server()["accounts"]), both) << laptop_offline;
        EXPECT_EQ(sorted_ids(finance.desktop.ok("finance_load")["accounts"]), both) << laptop_offline;
    }
}

TEST(FinanceTwoDevices, APageWritingItsChangeAgainstItsCopyKeepsWhatAnotherDeviceSavedSince)
{
    Finance finance;
    // The page's copy from before the laptop's save; it has no accounts.
    auto page = finance.desktop.ok("finance_load");
    EXPECT_EQ(finance.device.ok("finance_account_save", {{"account", account("laptop")}})["status"], "synced");
    auto changed = page;
    changed["settings"]["reservePercent"] = 40;
    // Accounts are empty in both the data and the base, so they count as unchanged, not as
    // deleted. The only difference is the reserve, and only that is applied.
    EXPECT_EQ(finance.desktop.ok("finance_replace", {{"data", changed}, {"base", page}})["status"], "synced");

    // The list is evaluated from left to right, so the server is looked at before either load
    // could send anything to it.
    for (const auto& seen : {finance.on_server(), finance.load(), finance.desktop.ok("finance_load")}) {
        EXPECT_EQ(sorted_ids(seen["accounts"]), std::vector<std::string>{"laptop"});
        EXPECT_EQ(seen["settings"]["reservePercent"], 40.0);
    }
}

// The laptop renames an account, and the desktop's store learns of it; the
// desktop's page then changes the balance on its copy from before the rename.
// Sent with that copy as its base, the save keeps the rename (the control:
// sent without a base, the page's whole record replaces the stored one).
TEST(FinanceTwoDevices, ARecordSavedFromThePagesCopyKeepsAnotherDevicesChangeToAnotherField)
{
    for (bool with_base : {true, false}) {
        Finance finance;
        EXPECT_EQ(finance.device.ok("finance_account_save", {{"account", account("a")}})["status"], "synced");
        auto page_copy = finance.desktop.ok("finance_load")["accounts"][0];
        auto renamed = page_copy;
        renamed["name"] = "Main";
        EXPECT_EQ(finance.device.ok("finance_account_save", {{"account", renamed}})["status"], "synced");
        // The desktop's store now has the new name and only the page is behind, so the base sent
        // along decides the outcome.
        EXPECT_EQ(finance.desktop.ok("finance_load")["accounts"][0]["name"], "Main");
        auto changed = page_copy;
        // Against page_copy only the balance differs, 99 for 10, so the stored name Main stays.
        // Without a base the page's record goes in whole and brings back "Account a".
        changed["balance"] = 99;
        json::Value args = {{"account", changed}};
        if (with_base)
            args["base"] = page_copy;
        EXPECT_EQ(finance.desktop.ok("finance_account_save", args)["status"], "synced");

        for (const auto& seen : {finance.on_server(), finance.load(), finance.desktop.ok("finance_load")}) {
            ASSERT_EQ(seen["accounts"].size(), 1u);
            EXPECT_EQ(seen["accounts"][0]["name"], with_base ? "Main" : "Account a") << with_base;
            EXPECT_EQ(seen["accounts"][0]["balance"], 99.0) << with_base;
        }
    }
}

// The desktop's save lands on the server while it answers the laptop's read:
// the laptop's write, sent with the stamp it read as its base, is answered
// with the desktop's document and merged again. Edits of different parts are
// both kept; the same field changed on both keeps the write merged last.
// (The control: a server that keeps no stamps takes the laptop's write
// whole, and the desktop's edit is gone.)
TEST(FinanceTwoDevices, ASaveLandingBetweenAnotherDevicesReadAndWriteIsKept)
{
    struct Case {
        std::string name;
        std::function<void(json::Value&)> laptop_edit;
        std::function<void(json::Value&)> desktop_edit;
        std::function<void(const json::Value&)> check;
    };
    // The id is captured by value, since the returned function runs long after this call has
    // ended.
    auto add_account = [](std::string id) {
        return [id](json::Value& document) { document["accounts"].push_back(account(id)); };
    };
    auto reserve = [](double percent) {
        return [percent](json::Value& document) { document["settings"]["reservePercent"] = percent; };
    };
    const std::vector<Case> cases = {
        {"different records", add_account("laptop"), add_account("desktop"),
         [](const json::Value& seen) {
             EXPECT_EQ(sorted_ids(seen["accounts"]), (std::vector<std::string>{"desktop", "laptop"}));
         }},
        {"the same field", reserve(30), reserve(40),
         [](const json::Value& seen) { EXPECT_EQ(seen["settings"]["reservePercent"], 30.0); }},
    };
    for (bool stamped : {true, false}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name + (stamped ? "" : " (a server without stamps)"));
            Finance finance;
            if (!stamped)
                serve_finance_without_stamps(finance.server);
            // Both devices sync once before the hook goes in, so the hook meets the read made by
            // the laptop's save.
            auto page = finance.load();
            finance.desktop.ok("finance_load");
            bool landed = false;
            finance.server.while_answering([&](std::size_t, const fake_backend::RecordedRequest& request) {
                // Acts on the first read only. Later reads of the same save must not bring the
                // desktop's edit in again.
                if (landed || request.method != "GET" || request.path != "/v1/workspace/finance")
                    return;
                landed = true;  // as the desktop's PUT of its edit would store it
                // Nothing is stored on the server until someone saves, so the edit then starts
                // from the default document the page was given.
                json::Value desktops = finance.on_server().is_null() ? page : finance.on_server();
                c.desktop_edit(desktops);
                finance.server.put_object(finance.user, "finance", "root", desktops);
            });
            auto laptops = page;
            c.laptop_edit(laptops);
            // The laptop's own change is the difference from page. With stamps, its first write is
            // turned down and it merges with the desktop's document before writing again.
            EXPECT_EQ(finance.device.ok("finance_replace", {{"data", laptops}, {"base", page}})["status"], "synced");
            // The hook refers to locals of this round and is no longer needed, so it is removed
            // before the loads below.
            finance.server.while_answering({});
            ASSERT_TRUE(landed);
            if (!stamped) {
                // The other case proves nothing here: the laptop's 30 stands whether its write was
                // merged or taken whole.
                if (c.name == "different records")
                    EXPECT_EQ(sorted_ids(finance.on_server()["accounts"]), std::vector<std::string>{"laptop"})
                        << "the laptop's write was not taken whole";
                continue;
            }
            for (const auto& seen : {finance.on_server(), finance.load(), finance.desktop.ok("finance_load")})
                c.check(seen);
        }
    }
}

TEST(FinanceImport, AnImportWithDataOnBothSidesKeepsBoth)
{
    Finance finance;
    // Kept on this device while the server could not be reached: the first sync has not run.
    finance.server_down();
    EXPECT_EQ(finance.device.ok("finance_transaction_save", {{"transaction", transaction("local")}})["status"],
              "savedLocally");
    finance.server.clear_faults();
    finance.server.put_object(finance.user, "finance", "root", {{"transactions", {transaction("server")}}});

    const std::vector<std::string> both{"local", "server"};
    EXPECT_EQ(sorted_ids(finance.load()["transactions"]), both);
    EXPECT_EQ(sorted_ids(finance.on_server()["transactions"]), both);
    // The desktop signs on to a server that already holds the merged document, so it must see both
    // records without any edit of its own.
    EXPECT_EQ(sorted_ids(finance.desktop.ok("finance_load")["transactions"]), both);
    EXPECT_EQ(finance.device.count("SELECT COUNT(*) FROM sync_outbox WHERE collection = 'finance_base'"), 0);
}

TEST(FinanceImport, ADocumentSetAsideByAnEarlierVersionIsMergedInAndSent)
{
    Finance finance;
    finance.load();
    // Written straight into the store under the set-aside keys. The save below concerns a
    // transaction only, and must pick this document up on its way.
    ASSERT_TRUE(local_store::put_device_local_object<local_store::DeclaredRecordPolicy<records::FinanceData>>(
        finance.device.store(), finance_store::set_aside_collection, finance_store::set_aside_id,
        {.accounts = {{.id = "kept", .name = "Kept"}}}));
    EXPECT_EQ(finance.device.ok("finance_transaction_save", {{"transaction", transaction("t")}})["status"], "synced");
    EXPECT_EQ(sorted_ids(finance.on_server()["accounts"]), std::vector<std::string>{"kept"});
    EXPECT_EQ(sorted_ids(finance.desktop.ok("finance_load")["accounts"]), std::vector<std::string>{"kept"});
    // Taken away once merged. If it stayed, a later sync could merge it again and bring back an
    // account deleted since.
    EXPECT_EQ(finance.device.objects(finance_store::set_aside_collection), 0);
}

TEST(FinanceImport, ALocalDocumentMeetsAnEmptyServerAndIsSent)
{
    Finance finance;
    finance.server.fail_next("/v1/workspace/finance", 503, 4);
    // The other lists and the settings are left out and take their defaults, so the accounts are
    // the only sign that this document is worth sending.
    json::Value accounts_only = {{"accounts", {{"a", "Checking", "bank", "1234", 10, "sky"}}}};
    EXPECT_EQ(finance.device.ok("finance_replace", {{"data", accounts_only}})["status"], "savedLocally");
    finance.server.clear_faults();
    EXPECT_EQ(finance.load()["accounts"][0]["id"], "a") << "accounts alone are data";
    // The server was empty until the load above, which therefore did not just read but also sent
    // the local document.
    EXPECT_EQ(finance.on_server()["accounts"][0]["name"], "Checking");
}

// Random edits on two devices from one base, each edit made online or while
// the server is down, in a random order: at the end every edit is on both
// devices and the server. Each device edits what the other leaves alone, so
// that every edit has exactly one outcome; the page's edits are sent against
// the copy the page last loaded, however stale.
class FinanceMergeProperty {
public:
    // The seed fixes sides, outages and edits, so a failing seed can be run again. The
    // distribution is not specified by the standard, so another library may give another sequence.
    explicit FinanceMergeProperty(unsigned seed)
        : random_(seed)
    {
        json::Value base = {{"accounts", json::Value::array()}, {"budgets", json::Value::array()}};
        // The six accounts are shared out: base-0 to base-3 are edited by both sides in different
        // fields, base-4 is the laptop's to delete and base-5 the desktop's.
        for (int k = 0; k < 6; ++k)
            base["accounts"].push_back(account("base-" + std::to_string(k)));
        for (const char* side : {"laptop", "desktop"})
            base["budgets"].push_back({{"name", std::string(side) + "-budget"}, {"budget", 1}});
        // Stored before either device loads, so both begin with the same document as their base.
        finance_.server.put_object(finance_.user, "finance", "root", base);
        model_ = canonical(base);
        sides_[0].page = finance_.device.ok("finance_load");
        sides_[1].page = finance_.desktop.ok("finance_load");
    }

    void run(int edits)
    {
        for (int i = 0; i < edits; ++i) {
            const int side = pick(2);
            // Three edits in ten meet a server that is down. The fault is lifted after each edit,
            // so an edit left unsent travels with a later command of the same device.
            if (pick(10) < 3)
                finance_.server_down();
            edit(side, pick(7));
            finance_.server.clear_faults();
        }
        // The laptop goes twice: its first load sends what it still holds, the desktop's fetches
        // that and sends its own, and the laptop's second fetches the desktop's.
        for (auto* device : {&finance_.device, &finance_.desktop, &finance_.device})
            device->ok("finance_load");
    }

    void expect_every_edit_everywhere(unsigned seed)
    {
        // Checked before the loads below, so that they cannot be what brought the server up to
        // date.
        EXPECT_EQ(canonical(finance_.on_server()), model_) << "server, seed " << seed;
        EXPECT_EQ(canonical(finance_.device.ok("finance_load")), model_) << "laptop, seed " << seed;
        EXPECT_EQ(canonical(finance_.desktop.ok("finance_load")), model_) << "desktop, seed " << seed;
    }

private:
    struct Side {
        std::string name;
        // What the page last loaded plus its own edits since; it serves as the base of the page's
        // next edit and may lack the other device's changes.
        json::Value page;
        bool deleted_own_account = false;
    };

    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
    CommandDevice& device(int side) { return side == 0 ? finance_.device : finance_.desktop; }

    // The document as one value: lists sorted by key, names sorted, numbers as the reader gives them.
    static json::Value canonical(const json::Value& document)
    {
        // Reading into records and writing out again turns array-form records into objects and
        // fills in defaults, so the sorting below finds its keys and equal documents compare
        // equal.
        auto value = json::to_value(*json::read_value<records::FinanceData>(document));
        auto sort_by = [](json::Value& list, const char* key) {
            std::sort(list.begin(), list.end(),
                      [key](const json::Value& a, const json::Value& b) { return a.at(key) < b.at(key); });
        };
        for (const char* list : {"accounts", "transactions", "entries"})
            sort_by(value[list], "id");
        sort_by(value["budgets"], "name");
        auto& hidden = value["settings"]["hiddenCategories"];
        std::sort(hidden.begin(), hidden.end());
        return value;
    }

    json::Value& model_list(const char* list) { return model_[list]; }

    // Reads the device's store without a sync, so it works during an outage and leaves the timing
    // of the next sync to the edits. It gives null for an unknown id.
    json::Value stored_account(int side, const std::string& id)
    {
        auto local = finance_store::read_local_finance(device(side).store());
        for (const auto& stored : local->accounts)
            if (stored.id == id)
                return json::to_value(stored);
        return json::Value();
    }

    void edit(int side, int kind)
    {
        auto& s = sides_[side];
        // The counter is shared by both sides and rises with each edit, so a tag such as laptop-3
        // is unique and can serve as id, name or category.
        const std::string tag = s.name + "-" + std::to_string(++edits_);
        switch (kind) {
        case 0: {
            // Brought into object form first, so that the model gets exactly the record that is
            // sent.
            auto added = json::to_value(*json::read_value<records::Account>(account(tag)));
            device(side).ok("finance_account_save", {{"account", added}});
            model_list("accounts").push_back(added);
            break;
        }
        case 1: {
            // The laptop renames base accounts, the desktop changes their masks.
            const std::string id = "base-" + std::to_string(pick(4));
            const char* field = side == 0 ? "name" : "mask";
            // Taken from the store, not the page: a record sent without a base replaces the stored
            // one whole, and an older copy would undo the other side's change to the other field.
            auto changed = stored_account(side, id);
            changed[field] = tag;
            device(side).ok("finance_account_save", {{"account", changed}});
            for (auto& modelled : model_list("accounts"))
                if (modelled["id"] == id)
                    modelled[field] = tag;
            break;
        }
        case 2: {
            // A side has only one account to delete, so a second draw of this kind becomes an
            // added account instead.
            if (s.deleted_own_account)
                return edit(side, 0);
            const std::string id = "base-" + std::to_string(4 + side);
            device(side).ok("finance_account_delete", {{"id", id}});
            auto& accounts = model_list("accounts");
            accounts.erase(
                std::remove_if(accounts.begin(), accounts.end(), [&](const json::Value& e) { return e["id"] == id; }),
                accounts.end());
            s.deleted_own_account = true;
            break;
        }
        case 3: {
            // The running number makes each amount larger than the one before, so a stale budget
            // left anywhere shows up as a difference.
            json::Value budget = {{"name", s.name + "-budget"}, {"budget", static_cast<double>(edits_)}};
            device(side).ok("finance_budget_save", {{"budget", budget}});
            for (auto& modelled : model_list("budgets"))
                if (modelled["name"] == budget["name"])
                    modelled = budget;
            break;
        }
        case 4: {
            json::Value entry = {{"id", tag},         {"merchant", "Shop"}, {"amount", 3.0},
                                 {"cadence", "once"}, {"nextCharge", ""},   {"category", "Food"}};
            json::Value entries = s.page["entries"];
            entries.push_back(entry);
            // Data and base both carry entries alone, so the other lists count as unchanged. The
            // single difference between them is the new entry, which leaves the other device's
            // entries in place even when the page has not seen them.
            device(side).ok("finance_replace",
                            {{"data", {{"entries", entries}}}, {"base", {{"entries", s.page["entries"]}}}});
            // The page moves on to what it just sent. With the old list as the next base, this
            // entry would count as new again.
            s.page["entries"] = entries;
            model_list("entries").push_back(entry);
            break;
        }
        case 5: {
            // The laptop sets the reserve, the desktop the starting balance; both hide categories.
            json::Value settings = s.page["settings"];
            const char* field = side == 0 ? "reservePercent" : "startingBalance";
            settings[field] = static_cast<double>(edits_);
            // Both sides add to this one list, so the merge must join the names, while the number
            // beside it belongs to one side alone.
            settings["hiddenCategories"].push_back(tag);
            device(side).ok("finance_replace",
                            {{"data", {{"settings", settings}}}, {"base", {{"settings", s.page["settings"]}}}});
            s.page["settings"] = settings;
            model_["settings"][field] = static_cast<double>(edits_);
            model_["settings"]["hiddenCategories"].push_back(tag);
            break;
        }
        default:
            // The page catches up with the document. No edit was made, so the model stays as it
            // is.
            s.page = device(side).ok("finance_load");
            return;
        }
        // Keeps the model sorted and in the reader's form after each edit, so it can be compared
        // directly at the end.
        model_ = canonical(model_);
    }

    Finance finance_;
    std::mt19937 random_;
    std::array<Side, 2> sides_{Side{"laptop"}, Side{"desktop"}};
    json::Value model_;
    int edits_ = 0;
};

TEST(FinanceMergeProperty, RandomEditsOnTwoDevicesAllReachBothDevicesAndTheServer)
{
    for (unsigned seed = 1; seed <= 16; ++seed) {
        FinanceMergeProperty property(seed);
        property.run(16);
        property.expect_every_edit_everywhere(seed);
        // Stops at the first failing seed, so the output is about that one run.
        if (::testing::Test::HasFailure())
            break;
    }
}

}  // namespace
