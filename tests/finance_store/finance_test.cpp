// The finance commands through the command table: offline, against a server
// that comes and goes, under concurrent edits, and at the one-time import.
#include "devices/collection_device.hpp"
#include "finance_store/commands.hpp"
#include "finance_store/finance.hpp"
#include "local_store/declared_record_policy.hpp"
#include "local_store/guarded_write.hpp"
#include "local_store/object_reader.hpp"

#include <gtest/gtest.h>

#include <thread>

namespace {

using devices::CommandDevice;

// The server's finance document, read as one object: what it stored under
// "root", or an empty object for a user who never stored one.
void serve_finance_document(fake_backend::FakeBackend& server)
{
    server.route("GET", "/v1/workspace/finance",
                 [&server](const fake_backend::RecordedRequest& request, const std::optional<std::string>& user) {
                     if (request.path != "/v1/workspace/finance")
                         return fake_backend::Reply{404, R"({"error":{"message":"Not found"}})"};
                     if (!user)
                         return fake_backend::Reply{401, R"({"error":{"message":"Unauthorized"}})"};
                     auto stored = server.object(*user, "finance", "root");
                     return fake_backend::Reply{200, stored && !stored->deleted ? stored->data.dump() : "{}"};
                 });
}

json::Value transaction(const std::string& id, double amount = 12.5)
{
    return {{"id", id},      {"merchant", "Bakery"}, {"category", "Food"}, {"account", ""},
            {"tags", {"x"}}, {"date", "2024-05-01"}, {"amount", amount},   {"kind", "expense"}};
}

std::vector<std::string> transaction_ids(const json::Value& document)
{
    std::vector<std::string> ids;
    for (const auto& entry : document.at("transactions"))
        ids.push_back(entry.at("id").get<std::string>());
    return ids;
}

struct Finance {
    Finance()
        : user(server.add_account("ada@example.com", "secret-password"))
        , device(finance_store::commands(), server, user)
    {
        serve_finance_document(server);
    }
    json::Value load() { return device.ok("finance_load"); }
    json::Value on_server() const
    {
        auto stored = server.object(user, "finance", "root");
        return stored ? stored->data : json::Value();
    }

    fake_backend::FakeBackend server;
    std::string user;
    CommandDevice device;
};

TEST(FinanceOffline, ANewStoreServesTheDefaultDocumentAndWritesNothing)
{
    CommandDevice device(finance_store::commands());
    EXPECT_EQ(device.ok("finance_load"),
              json::Value::parse(R"({"accounts":[],"transactions":[],"subscriptions":[],"bills":[],"entries":[],
                  "goals":[],"budgets":[],"settings":{"balanceCheckpoints":[],"startingBalance":0.0,
                  "startingBalanceDate":"","reservePercent":25.0,"hiddenCategories":[]},"snapshots":[]})"));
    EXPECT_EQ(device.objects("finance"), 0);
}

TEST(FinanceOffline, SavesReplaceTheFirstSameKeyAndDeletesRemoveEveryOne)
{
    CommandDevice device(finance_store::commands());
    json::Value data = {{"transactions", {transaction("t"), transaction("u"), transaction("t", 7)}},
                        {"budgets", {{{"name", "food"}, {"budget", 1}}, {{"name", "Food"}, {"budget", 2}}}}};
    EXPECT_EQ(device.ok("finance_replace", {{"data", data}}), nullptr);
    EXPECT_EQ(device.ok("finance_transaction_save", {{"transaction", transaction("t", 99)}}), nullptr);
    EXPECT_EQ(device.ok("finance_transaction_save", {{"transaction", transaction("T")}}), nullptr);
    EXPECT_EQ(device.ok("finance_budget_delete", {{"name", "food"}}), nullptr);
    EXPECT_EQ(device.ok("finance_account_delete", {{"id", "nobody"}}), nullptr);
    auto document = device.ok("finance_load");
    EXPECT_EQ(transaction_ids(document), (std::vector<std::string>{"t", "u", "t", "T"}));
    EXPECT_EQ(document["transactions"][0]["amount"], 99.0);
    EXPECT_EQ(document["transactions"][2]["amount"], 7.0);
    EXPECT_EQ(document["budgets"], json::Value::parse(R"([{"name":"Food","budget":2.0}])"));

    EXPECT_EQ(device.ok("finance_transaction_delete", {{"id", "t"}}), nullptr);
    EXPECT_EQ(transaction_ids(device.ok("finance_load")), (std::vector<std::string>{"u", "T"}));

    EXPECT_EQ(
        device.ok(
            "finance_snapshot_save",
            {{"snapshot",
              {{"id", "w"}, {"name", "Plan"}, {"createdAt", "old"}, {"updatedAt", "old"}, {"reservePercent", 30}}}}),
        nullptr);
    EXPECT_EQ(device.ok("finance_goal_save", {{"goal", {"g", "Car", 1000, 0, 50, "2025-01-01", "sky"}}}), nullptr);
    document = device.ok("finance_load");
    EXPECT_EQ(document["snapshots"][0]["updatedAt"], "old");
    EXPECT_EQ(document["snapshots"][0]["reservePercent"], 30.0);
    EXPECT_EQ(document["goals"][0]["target"], 1000.0);
}

TEST(FinanceOffline, BadArgumentsAreRefusedAndTheStoredDocumentStaysReadable)
{
    CommandDevice device(finance_store::commands());
    EXPECT_EQ(device.ok("finance_transaction_save", {{"transaction", transaction("t")}}), nullptr);
    EXPECT_EQ(device
                  .invoke("finance_transaction_save",
                          {{"transaction", transaction("u", std::numeric_limits<double>::infinity())}})
                  .error(),
              "invalid args `transaction` for command `finance_transaction_save`: invalid value: floating point "
              "`inf`, expected a finite number");
    EXPECT_EQ(device.invoke("finance_replace").error(),
              "invalid args `data` for command `finance_replace`: command finance_replace missing required key data");
    EXPECT_FALSE(device.invoke("finance_transaction_delete", {{"id", 3}}));
    EXPECT_FALSE(device.invoke("finance_replace", {{"data", {{"settings", nullptr}}}}));
    EXPECT_EQ(transaction_ids(device.ok("finance_load")), std::vector<std::string>{"t"});
}

TEST(FinanceSynced, AnEditMadeWhileTheServerIsDownSurvivesTheNextLoadAndReachesTheServer)
{
    Finance finance;
    EXPECT_EQ(finance.device.ok("finance_transaction_save", {{"transaction", transaction("before")}}), nullptr);
    EXPECT_EQ(transaction_ids(finance.on_server()), std::vector<std::string>{"before"});

    finance.server.fail_next("/v1/workspace/finance", 503, 3);
    EXPECT_EQ(finance.device.ok("finance_transaction_save", {{"transaction", transaction("offline")}}), nullptr);
    finance.server.clear_faults();
    EXPECT_EQ(transaction_ids(finance.on_server()), std::vector<std::string>{"before"});

    // The server answers reads again but refuses the first write.
    finance.server.fail_next("/v1/workspace/finance/root", 500, 1);
    EXPECT_EQ(transaction_ids(finance.load()), (std::vector<std::string>{"before", "offline"}));
    EXPECT_EQ(transaction_ids(finance.on_server()), std::vector<std::string>{"before"});

    EXPECT_EQ(transaction_ids(finance.load()), (std::vector<std::string>{"before", "offline"}));
    EXPECT_EQ(transaction_ids(finance.on_server()), (std::vector<std::string>{"before", "offline"}));

    // Pushed and clean: the server's copy is taken again.
    finance.server.put_object(finance.user, "finance", "root", {{"transactions", {transaction("elsewhere")}}});
    EXPECT_EQ(transaction_ids(finance.load()), std::vector<std::string>{"elsewhere"});
}

TEST(FinanceSynced, TwentyOverlappingEditsAllLand)
{
    Finance finance;
    finance.load();
    constexpr int edits = 20;
    std::vector<std::thread> threads;
    std::vector<bool> succeeded(edits);
    for (int i = 0; i < edits; ++i) {
        threads.emplace_back([&, i] {
            auto reply =
                finance.device.invoke("finance_transaction_save", {{"transaction", transaction(std::to_string(i))}});
            succeeded[i] = reply && reply->is_null();
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(std::ranges::count(succeeded, true), edits);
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
    auto& users_store = finance.device.store();
    finance.server.fail_next("/v1/workspace/finance/root", 401, 2);
    EXPECT_EQ(finance.device.ok("finance_transaction_save", {{"transaction", transaction("t")}}), nullptr);
    EXPECT_EQ(transaction_ids(finance.load()), std::vector<std::string>{}) << "signed out: the signed-out store";
    auto kept = local_store::get_object<local_store::DeclaredRecordPolicy<records::FinanceData>>(
        users_store, finance_store::collection, finance_store::root_id);
    ASSERT_TRUE(kept && *kept);
    EXPECT_EQ((*kept)->transactions.size(), 1u);
    auto version = local_store::read_row_version(users_store, finance_store::collection, finance_store::root_id);
    ASSERT_TRUE(version && *version);
    EXPECT_TRUE((*version)->dirty) << "sent by the next load of this user";
}

TEST(FinanceImport, AnImportWithDataOnBothSidesKeepsBoth)
{
    Finance finance;
    // Kept on this device while the server could not be reached: the import has not run.
    finance.server.fail_next("/v1/workspace/finance", 503, 4);
    EXPECT_EQ(finance.device.ok("finance_transaction_save", {{"transaction", transaction("local")}}), nullptr);
    finance.server.clear_faults();
    finance.server.put_object(finance.user, "finance", "root", {{"transactions", {transaction("server")}}});

    EXPECT_EQ(transaction_ids(finance.load()), std::vector<std::string>{"server"});
    EXPECT_EQ(transaction_ids(finance.on_server()), std::vector<std::string>{"server"});
    auto set_aside = local_store::get_object<local_store::DeclaredRecordPolicy<records::FinanceData>>(
        finance.device.store(), finance_store::set_aside_collection, finance_store::set_aside_id);
    ASSERT_TRUE(set_aside && *set_aside) << "the local document is kept on this device";
    ASSERT_EQ((*set_aside)->transactions.size(), 1u);
    EXPECT_EQ((*set_aside)->transactions[0].id, "local");
    EXPECT_EQ(finance.device.count("SELECT COUNT(*) FROM sync_outbox WHERE collection = 'finance_set_aside'"), 0);
}

TEST(FinanceImport, ALocalDocumentMeetsAnEmptyServerAndIsSent)
{
    Finance finance;
    finance.server.fail_next("/v1/workspace/finance", 503, 4);
    json::Value accounts_only = {{"accounts", {{"a", "Checking", "bank", "1234", 10, "sky"}}}};
    EXPECT_EQ(finance.device.ok("finance_replace", {{"data", accounts_only}}), nullptr);
    finance.server.clear_faults();
    EXPECT_EQ(finance.load()["accounts"][0]["id"], "a") << "accounts alone are data";
    EXPECT_EQ(finance.on_server()["accounts"][0]["name"], "Checking");
}

}  // namespace
