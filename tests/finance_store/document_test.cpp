// The three-way merge of finance documents, the list edits the commands make,
// and numbers the writer could not write back.
#include "finance_store/merge.hpp"
#include "records/list_ops.hpp"
#include "json/read.hpp"
#include "json/write.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace {

using records::FinanceData;

// Lists and settings absent from the text take their defaults, so a case spells out only the parts
// it is about.
FinanceData document(const char* text) { return *json::read_text<FinanceData>(text); }

TEST(FinanceMerge, EachSidesChangeSinceTheBaseIsKept)
{
    struct Case {
        const char* what;
        const char* base;
        const char* ours;
        const char* theirs;
        const char* merged;
    };
    // Most records are written as arrays with the id first. In the repeated id case the copies
    // pair up by position: the first t takes A from theirs, the second B from ours. A deletion
    // wins over an untouched record but loses to a changed one, as with goal g, whose 9 survives.
    const Case cases[] = {
        {"records added on both sides, ours after the record it follows", R"({"accounts":[["a","A","bank","",1,""]]})",
         R"({"accounts":[["a","A","bank","",1,""],["o","O","bank","",1,""]]})",
         R"({"accounts":[["t","T","bank","",1,""],["a","A","bank","",1,""]]})",
         R"({"accounts":[["t","T","bank","",1,""],["a","A","bank","",1,""],["o","O","bank","",1,""]]})"},
        {"different fields of one record", R"({"accounts":[["a","A","bank","",1,""]]})",
         R"({"accounts":[["a","Renamed","bank","",1,""]]})", R"({"accounts":[["a","A","bank","",7,""]]})",
         R"({"accounts":[["a","Renamed","bank","",7,""]]})"},
        {"one side deletes what the other leaves", R"({"goals":[["g","G",1,0,0,"",""],["h","H",1,0,0,"",""]]})",
         R"({"goals":[["h","H",1,0,0,"",""]]})", R"({"goals":[["g","G",1,0,0,"",""],["h","H",1,0,0,"",""]]})",
         R"({"goals":[["h","H",1,0,0,"",""]]})"},
        {"a record deleted here and changed there keeps the change", R"({"goals":[["g","G",1,0,0,"",""]]})",
         R"({"goals":[]})", R"({"goals":[["g","G",9,0,0,"",""]]})", R"({"goals":[["g","G",9,0,0,"",""]]})"},
        {"budgets by name", R"({"budgets":[{"name":"food","budget":1}]})",
         R"({"budgets":[{"name":"food","budget":1,"color":"red"}]})",
         R"({"budgets":[{"name":"food","budget":5},{"name":"rent","budget":2}]})",
         R"({"budgets":[{"name":"food","budget":5,"color":"red"},{"name":"rent","budget":2}]})"},
        {"settings and hidden names from both", R"({})",
         R"({"settings":{"reservePercent":10,"hiddenCategories":["rent"]}})",
         R"({"settings":{"startingBalance":3,"hiddenCategories":["food"]}})",
         R"({"settings":{"reservePercent":10,"startingBalance":3,"hiddenCategories":["rent","food"]}})"},
        {"the same field changed both ways: ours", R"({"settings":{"reservePercent":10}})",
         R"({"settings":{"reservePercent":20}})", R"({"settings":{"reservePercent":30}})",
         R"({"settings":{"reservePercent":20}})"},
        {"a repeated id merges copy by copy",
         R"({"transactions":[["t","a","","",[],"",1,"x"],["t","b","","",[],"",1,"x"]]})",
         R"({"transactions":[["t","a","","",[],"",1,"x"],["t","B","","",[],"",1,"x"]]})",
         R"({"transactions":[["t","A","","",[],"",1,"x"],["t","b","","",[],"",1,"x"]]})",
         R"({"transactions":[["t","A","","",[],"",1,"x"],["t","B","","",[],"",1,"x"]]})"},
    };
    // Both sides are compared as written-out values, so defaults are filled in alike and the order
    // of records within a list counts.
    for (const auto& c : cases)
        EXPECT_EQ(json::to_value(finance_store::merge_finance(document(c.base), document(c.ours), document(c.theirs))),
                  json::to_value(document(c.merged)))
            << c.what;
}

TEST(FinanceListEdits, TheFirstSameKeyIsReplacedInPlaceElseTheRecordIsAppended)
{
    using records::Budget;
    // The repeated name shows that a save touches the first match only. rent has no amount and so
    // shows up as 0 below.
    std::vector<Budget> budgets{{.name = "food", .budget = 1}, {.name = "rent"}, {.name = "food", .budget = 2}};
    // The return type is spelled out because a plain lambda would return a copy of the name.
    auto by_name = [](const Budget& budget) -> const std::string& { return budget.name; };
    records::replace_first_or_append(budgets, Budget{.name = "food", .budget = 9}, by_name);
    // Keys must match exactly. "Food" differs in case and "rent " in its trailing space, so both
    // are appended.
    records::replace_first_or_append(budgets, Budget{.name = "Food", .budget = 5}, by_name);
    records::replace_first_or_append(budgets, Budget{.name = "rent ", .budget = 6}, by_name);
    std::vector<std::pair<std::string, double>> seen;
    for (const auto& budget : budgets)
        seen.emplace_back(budget.name, budget.budget);
    EXPECT_EQ(seen, (std::vector<std::pair<std::string, double>>{
                        {"food", 9}, {"rent", 0}, {"food", 2}, {"Food", 5}, {"rent ", 6}}));
    // Unlike a save, this takes out every match: five budgets less the two named food leave three.
    records::remove_by_key(budgets, "food", by_name);
    EXPECT_EQ(budgets.size(), 3u) << "both budgets named food are gone";
}

TEST(FinanceNumbers, NumbersTheWriterCouldNotWriteBackAreRefused)
{
    // Complete and readable as it stands, which the next check proves, so the refusals below can
    // only come from the amount.
    json::Value transaction = {{"id", "t"},      {"merchant", "m"},   {"category", ""}, {"account", ""},
                               {"date", "2024"}, {"kind", "expense"}, {"amount", 1.0}};
    EXPECT_TRUE(json::read_value<records::Transaction>(transaction));
    // JSON has no notation for infinities or NaN, so a document holding one could not be written
    // out and read again.
    for (double bad : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                       std::numeric_limits<double>::quiet_NaN()}) {
        transaction["amount"] = bad;
        auto read = json::read_value<records::Transaction>(transaction);
        ASSERT_FALSE(read);
        EXPECT_NE(read.error().find("expected a finite number"), std::string::npos) << read.error();
    }
    // 1e400 is beyond the largest double, about 1.8e308. Column 38 is the last digit of the
    // number, which starts at column 34.
    EXPECT_EQ(json::read_text<records::FinanceData>(R"({"settings": {"startingBalance": 1e400}})").error(),
              "number out of range at line 1 column 38");
}

}  // namespace
