/*
 * Pins how the finance document and its parts are read, defaulted and refused, and that a fully
 * filled document survives a round trip. The document and its settings can be read from nothing at
 * all, while parts such as transactions, budgets and snapshots have required members.
 * Subscriptions get the most cases, because the same type also serves as the element of `entries`
 * and of a snapshot's list.
 */
#include "records/finance.hpp"

#include "record_test_support.hpp"

namespace records {
namespace {

using namespace records::testing;

TEST(FinanceRecordTest, TheDocumentIsDefaultedAsAWhole)
{
    EXPECT_EQ(read_ok<FinanceData>("{}"), FinanceData{});
    EXPECT_EQ(read_ok<FinanceData>("[]"), FinanceData{});
    // The reserve is the default that is not zero or empty, so it is checked by value.
    EXPECT_EQ(FinanceData{}.settings.reservePercent, 25.0);
    // Elements go by position: the empty list is the checkpoints and 120.5 the starting balance.
    // The reserve is not given and stays at 25.
    EXPECT_EQ(read_ok<FinanceSettings>("[[], 120.5]"), (FinanceSettings{.startingBalance = 120.5}));
    // `settings` may be missing but not null. An entry is read as a subscription, and the first
    // required member it lacks is the one named.
    expect_errors<FinanceData>({
        {R"({"settings": null})", "invalid type: null, expected struct FinanceSettings"},
        {R"({"entries": [{"id": "s"}]})", "missing field `merchant`"},
    });
}

TEST(FinanceRecordTest, KeyTablesOfTheParts)
{
    EXPECT_EQ(
        read_ok<Transaction>(
            R"({"id": "t", "merchant": "m", "category": "c", "account": "a", "date": "d", "amount": 1, "kind": "k"})"),
        (Transaction{
            .id = "t", .merchant = "m", .category = "c", .account = "a", .date = "d", .amount = 1, .kind = "k"}));
    EXPECT_EQ(read_ok<Budget>(R"(["Food", 300])"), (Budget{.name = "Food", .budget = 300}));
    // Null reads as absent for the optional `paused` and `interval`, and the nested split uses the
    // array form, filled by position.
    const auto subscription = read_ok<Subscription>(
        R"({"id": "s", "merchant": "m", "amount": 5, "cadence": "monthly", "nextCharge": "d", "category": "c", "paused": null, "split": [100, 4, 1], "interval": null})");
    EXPECT_EQ(subscription.paused, std::nullopt);
    EXPECT_EQ(subscription.split, (ExpenseSplit{100, 4, 1}));
    EXPECT_EQ(subscription.interval, std::nullopt);
    // The object is left open on purpose: each case below appends one more key and the closing
    // brace, so only that key can be at fault.
    const std::string sub =
        R"({"id": "s", "merchant": "m", "amount": 5, "cadence": "c", "nextCharge": "d", "category": "c", )";
    expect_errors<Subscription>({
        {sub + R"("interval": 2.0})", "invalid type: floating point `2.0`, expected u32"},
        {sub + R"("interval": -1})", "invalid value: integer `-1`, expected u32"},
        {sub + R"("split": "x"})", R"(invalid type: string "x", expected struct ExpenseSplit)"},
        {sub + R"("occurrenceOverrides": 1})", "invalid type: integer `1`, expected a sequence"},
    });
    // Four elements are given, yet the error says 5. The fifth member, the tag list, has a default
    // and is passed over, so reading stops at `date`, after five positions.
    expect_errors<Transaction>({
        {R"({"id": "t", "merchant": "m", "category": "c", "account": "a", "date": "d", "amount": 1})",
         "missing field `kind`"},
        {R"(["t", "m", "c", "a"])", "invalid length 5, expected struct Transaction with 11 elements"},
    });
    EXPECT_EQ(read_error<Budget>(R"(["Food"])"), "invalid length 1, expected struct Budget with 4 elements");
    // Snapshot stamps are text, unlike the integer stamps of conversations, so a number is
    // refused.
    EXPECT_EQ(read_error<WhatIfSnapshot>(
                  R"({"id": "w", "name": "n", "createdAt": 1, "updatedAt": "u", "reservePercent": 1})"),
              "invalid type: integer `1`, expected a string");
    // Six elements reach the end of both lists; only `reservePercent` is missing, and it has no
    // default in a snapshot although the settings give it one.
    EXPECT_EQ(read_error<WhatIfSnapshot>(R"(["w", "n", "c", "u", [], []])"),
              "invalid length 6, expected struct WhatIfSnapshot with 7 elements");
}

TEST(FinanceRecordTest, TheWholeDocumentRoundTrips)
{
    // The optional members are all set, with values such as 9.99 and 2.5 that would change if a
    // number passed through an integer.
    const Subscription subscription{.id = "s",
                                    .merchant = "m",
                                    .amount = 9.99,
                                    .cadence = "monthly",
                                    .nextCharge = "2024-02-01",
                                    .category = "c",
                                    .paused = false,
                                    .kind = "k",
                                    .split = ExpenseSplit{10, 2.5, 1},
                                    .variable = true,
                                    .currentMonthActual = CurrentMonthActual{"2024-01", 3},
                                    .occurrenceOverrides =
                                        std::vector<SubscriptionOccurrenceOverride>{{"d", "e", 1.0, "m", true}},
                                    .interval = 2,
                                    .intervalUnit = "week",
                                    .recurrenceEnd = RecurrenceEnd{"count", "d", 3},
                                    .account = "a"};
    const SavingsGoal goal{"g", "n", 100, 5, 10, "2025-01-01", "c"};
    // The same subscription and goal are used at the top level and inside the snapshot, so both
    // nesting depths are covered. Negative and fractional balances check that signs and decimals
    // survive.
    expect_round_trip(FinanceData{
        .accounts = {{"a", "n", "checking", "1234", -5.5, "c", {1, -2.5}}},
        .transactions = {{"t", "m", "c", "a", {"x"}, "d", 3, "expense", "n", "r", "w"}},
        .subscriptions = {subscription},
        .bills = {{"b", "m", 1, "d", "a", "c"}},
        .entries = {subscription},
        .goals = {goal},
        .budgets = {{"Food", 300, "c", "i"}},
        .settings = {.balanceCheckpoints = {{"p", "d", 5, "n"}},
                     .startingBalance = 1,
                     .startingBalanceDate = "d",
                     .reservePercent = 10,
                     .hiddenCategories = {"x"}},
        .snapshots = {{"w", "n", "2024-01-01T00:00:00Z", "2024-01-02T00:00:00Z", {subscription}, {goal}, 20}},
    });
}

}  // namespace
}  // namespace records
