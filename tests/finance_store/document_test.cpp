// What counts as an empty finance document, the list edits the commands make,
// and numbers the writer could not write back.
#include "finance_store/finance.hpp"
#include "records/list_ops.hpp"
#include "json/read.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace {

using records::FinanceData;

TEST(FinanceIsEmpty, EveryListAndEverySettingCounts)
{
    EXPECT_TRUE(finance_store::finance_is_empty(FinanceData{}));
    const std::vector<std::pair<std::string, std::function<void(FinanceData&)>>> one_datum = {
        {"account", [](FinanceData& d) { d.accounts.push_back({.id = "a"}); }},
        {"transaction", [](FinanceData& d) { d.transactions.push_back({.id = "t"}); }},
        {"subscription", [](FinanceData& d) { d.subscriptions.push_back({.id = "s"}); }},
        {"bill", [](FinanceData& d) { d.bills.push_back({.id = "b"}); }},
        {"entry", [](FinanceData& d) { d.entries.push_back({.id = "e"}); }},
        {"goal", [](FinanceData& d) { d.goals.push_back({.id = "g"}); }},
        {"budget", [](FinanceData& d) { d.budgets.push_back({.name = "food"}); }},
        {"snapshot", [](FinanceData& d) { d.snapshots.push_back({.id = "w"}); }},
        {"checkpoint", [](FinanceData& d) { d.settings.balanceCheckpoints.push_back({.id = "c"}); }},
        {"hidden category", [](FinanceData& d) { d.settings.hiddenCategories.push_back("rent"); }},
        {"starting balance", [](FinanceData& d) { d.settings.startingBalance = 1; }},
        {"starting date", [](FinanceData& d) { d.settings.startingBalanceDate = "2024-01-01"; }},
        {"reserve", [](FinanceData& d) { d.settings.reservePercent = 0; }},
        {"NaN reserve", [](FinanceData& d) { d.settings.reservePercent = std::nan(""); }},
    };
    for (const auto& [what, add] : one_datum) {
        FinanceData document;
        add(document);
        EXPECT_FALSE(finance_store::finance_is_empty(document)) << what;
    }
}

TEST(FinanceListEdits, TheFirstSameKeyIsReplacedInPlaceElseTheRecordIsAppended)
{
    using records::Budget;
    std::vector<Budget> budgets{{.name = "food", .budget = 1}, {.name = "rent"}, {.name = "food", .budget = 2}};
    auto by_name = [](const Budget& budget) -> const std::string& { return budget.name; };
    records::replace_first_or_append(budgets, Budget{.name = "food", .budget = 9}, by_name);
    records::replace_first_or_append(budgets, Budget{.name = "Food", .budget = 5}, by_name);
    records::replace_first_or_append(budgets, Budget{.name = "rent ", .budget = 6}, by_name);
    std::vector<std::pair<std::string, double>> seen;
    for (const auto& budget : budgets)
        seen.emplace_back(budget.name, budget.budget);
    EXPECT_EQ(seen, (std::vector<std::pair<std::string, double>>{
                        {"food", 9}, {"rent", 0}, {"food", 2}, {"Food", 5}, {"rent ", 6}}));
    records::remove_by_key(budgets, "food", by_name);
    EXPECT_EQ(budgets.size(), 3u) << "both budgets named food are gone";
}

TEST(FinanceNumbers, NumbersTheWriterCouldNotWriteBackAreRefused)
{
    json::Value transaction = {{"id", "t"},      {"merchant", "m"},   {"category", ""}, {"account", ""},
                               {"date", "2024"}, {"kind", "expense"}, {"amount", 1.0}};
    EXPECT_TRUE(json::read_value<records::Transaction>(transaction));
    for (double bad : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                       std::numeric_limits<double>::quiet_NaN()}) {
        transaction["amount"] = bad;
        auto read = json::read_value<records::Transaction>(transaction);
        ASSERT_FALSE(read);
        EXPECT_NE(read.error().find("expected a finite number"), std::string::npos) << read.error();
    }
    EXPECT_EQ(json::read_text<records::FinanceData>(R"({"settings": {"startingBalance": 1e400}})").error(),
              "number out of range at line 1 column 38");
}

}  // namespace
