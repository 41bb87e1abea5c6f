/*
 * Models the finance document as nested value types with FinanceData at the root, which owns its
 * lists, its settings and its snapshots outright. Smaller records come first because the larger
 * ones hold them by value, and each json_form follows the members it points to. The forms sort
 * members into required, optional and defaulted, and their key texts are written apart from the
 * member names. Links between records, such as a transaction's account or recurringId, are plain
 * strings that nothing here resolves or checks. Dates and kinds are also plain strings, so their
 * format and permitted values are up to the code that uses them.
 */
#pragma once
// The finance document: accounts, transactions, subscriptions, bills, goals,
// budgets, settings and saved what-if scenarios, stored and synced whole.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "json/form.hpp"

namespace records {

struct Account {
    std::string id{};
    std::string name{};
    std::string kind{};
    std::string mask{};
    // Amounts in this document are binary floating point, so sums may be off in the last digits:
    // 0.1 + 0.2 does not compare equal to 0.3.
    double balance = 0.0;
    std::string color{};
    std::vector<double> weekDelta{};

    // Compares every member exactly, including each weekDelta element in order. A member added
    // later is compared automatically, but it reaches JSON only once it is also listed in
    // json_form.
    bool operator==(const Account&) const = default;

    // Changing a quoted key changes the document's format, while renaming a member and its pointer
    // leaves the format alone. weekDelta is the one field here listed as defaulted rather than
    // required.
    static constexpr auto json_form =
        json::record<Account>("Account", json::required("id", &Account::id), json::required("name", &Account::name),
                              json::required("kind", &Account::kind), json::required("mask", &Account::mask),
                              json::required("balance", &Account::balance), json::required("color", &Account::color),
                              json::defaulted("weekDelta", &Account::weekDelta));
};

struct Transaction {
    std::string id{};
    std::string merchant{};
    std::string category{};
    std::string account{};
    // The order of tags counts in operator==, so the same tags in another order make two
    // transactions unequal.
    std::vector<std::string> tags{};
    std::string date{};
    double amount = 0.0;
    std::string kind{};
    std::optional<std::string> note{};
    // Absent for a transaction with no link. When set, it is only text: removing the record it
    // refers to does not clear it.
    std::optional<std::string> recurringId{};
    std::optional<std::string> warn{};

    bool operator==(const Transaction&) const = default;

    static constexpr auto json_form = json::record<Transaction>(
        "Transaction", json::required("id", &Transaction::id), json::required("merchant", &Transaction::merchant),
        json::required("category", &Transaction::category), json::required("account", &Transaction::account),
        json::defaulted("tags", &Transaction::tags), json::required("date", &Transaction::date),
        json::required("amount", &Transaction::amount), json::required("kind", &Transaction::kind),
        json::optional("note", &Transaction::note), json::optional("recurringId", &Transaction::recurringId),
        json::optional("warn", &Transaction::warn));
};

// Keeps the inputs of a split and no resulting share. All three numbers start at 0.0, so code that
// divides by people must handle zero first.
struct ExpenseSplit {
    double totalAmount = 0.0;
    double people = 0.0;
    double myShares = 0.0;

    bool operator==(const ExpenseSplit&) const = default;

    static constexpr auto json_form = json::record<ExpenseSplit>(
        "ExpenseSplit", json::required("totalAmount", &ExpenseSplit::totalAmount),
        json::required("people", &ExpenseSplit::people), json::required("myShares", &ExpenseSplit::myShares));
};

// An amount tied to the month it belongs to. As month is stored with it, a reader can tell whether
// the amount applies to the month at hand or is left from another.
struct CurrentMonthActual {
    std::string month{};
    double amount = 0.0;

    bool operator==(const CurrentMonthActual&) const = default;

    static constexpr auto json_form =
        json::record<CurrentMonthActual>("CurrentMonthActual", json::required("month", &CurrentMonthActual::month),
                                         json::required("amount", &CurrentMonthActual::amount));
};

// Changes to a single occurrence of a subscription, found by occurrenceDate, the only required
// field. Each other field is optional, so an override can carry one change and leave the rest
// unset.
struct SubscriptionOccurrenceOverride {
    std::string occurrenceDate{};
    // Separate from occurrenceDate, so setting a different date does not lose the key by which the
    // occurrence is found.
    std::optional<std::string> date{};
    // An amount of 0.0 is a value in its own right and not the same as no amount, so test for
    // presence, not for zero.
    std::optional<double> amount{};
    std::optional<std::string> merchant{};
    // Check the contained value as well as its presence: a stored false is present but does not
    // mean skipped.
    std::optional<bool> skipped{};

    bool operator==(const SubscriptionOccurrenceOverride&) const = default;

    static constexpr auto json_form = json::record<SubscriptionOccurrenceOverride>(
        "SubscriptionOccurrenceOverride",
        json::required("occurrenceDate", &SubscriptionOccurrenceOverride::occurrenceDate),
        json::optional("date", &SubscriptionOccurrenceOverride::date),
        json::optional("amount", &SubscriptionOccurrenceOverride::amount),
        json::optional("merchant", &SubscriptionOccurrenceOverride::merchant),
        json::optional("skipped", &SubscriptionOccurrenceOverride::skipped));
};

// kind is required, while date and count are each optional. The type allows both or neither, so
// code reading it should confirm that the field it needs is there.
struct RecurrenceEnd {
    std::string kind{};
    std::optional<std::string> date{};
    std::optional<std::uint32_t> count{};

    bool operator==(const RecurrenceEnd&) const = default;

    static constexpr auto json_form = json::record<RecurrenceEnd>(
        "RecurrenceEnd", json::required("kind", &RecurrenceEnd::kind), json::optional("date", &RecurrenceEnd::date),
        json::optional("count", &RecurrenceEnd::count));
};

// Used for two lists in FinanceData, subscriptions and entries, and again inside snapshots, so a
// change to its fields or keys affects all three. Six fields are required and ten are optional;
// absence stays distinguishable from zero, false and empty text.
struct Subscription {
    std::string id{};
    std::string merchant{};
    double amount = 0.0;
    std::string cadence{};
    std::string nextCharge{};
    std::string category{};
    // Absent and false are unequal to operator==, though value_or(false) reads both as not paused.
    std::optional<bool> paused{};
    std::optional<std::string> kind{};
    // std::optional needs a complete type, which is why ExpenseSplit and the other nested records
    // are defined above Subscription.
    std::optional<ExpenseSplit> split{};
    std::optional<bool> variable{};
    std::optional<CurrentMonthActual> currentMonthActual{};
    // Has two ways of holding no overrides, absent and an empty list, and operator== treats them
    // as different.
    std::optional<std::vector<SubscriptionOccurrenceOverride>> occurrenceOverrides{};
    // Unsigned, but zero is possible, so check for it before stepping dates by this number or
    // dividing by it. It is optional independently of intervalUnit, so either may be present
    // alone.
    std::optional<std::uint32_t> interval{};
    std::optional<std::string> intervalUnit{};
    std::optional<RecurrenceEnd> recurrenceEnd{};
    std::optional<std::string> account{};

    bool operator==(const Subscription&) const = default;

    // kind and account are optional here although Transaction requires both, so code that copies a
    // subscription into a transaction must supply them when they are absent.
    static constexpr auto json_form = json::record<Subscription>(
        "Subscription", json::required("id", &Subscription::id), json::required("merchant", &Subscription::merchant),
        json::required("amount", &Subscription::amount), json::required("cadence", &Subscription::cadence),
        json::required("nextCharge", &Subscription::nextCharge), json::required("category", &Subscription::category),
        json::optional("paused", &Subscription::paused), json::optional("kind", &Subscription::kind),
        json::optional("split", &Subscription::split), json::optional("variable", &Subscription::variable),
        json::optional("currentMonthActual", &Subscription::currentMonthActual),
        json::optional("occurrenceOverrides", &Subscription::occurrenceOverrides),
        json::optional("interval", &Subscription::interval),
        json::optional("intervalUnit", &Subscription::intervalUnit),
        json::optional("recurrenceEnd", &Subscription::recurrenceEnd),
        json::optional("account", &Subscription::account));
};

// All six fields are required, account included, which a Subscription may lack.
struct UpcomingBill {
    std::string id{};
    std::string merchant{};
    double amount = 0.0;
    std::string dueDate{};
    std::string account{};
    std::string category{};

    bool operator==(const UpcomingBill&) const = default;

    static constexpr auto json_form = json::record<UpcomingBill>(
        "UpcomingBill", json::required("id", &UpcomingBill::id), json::required("merchant", &UpcomingBill::merchant),
        json::required("amount", &UpcomingBill::amount), json::required("dueDate", &UpcomingBill::dueDate),
        json::required("account", &UpcomingBill::account), json::required("category", &UpcomingBill::category));
};

// Stores the target, the amount so far and the monthly contribution as independent numbers beside
// targetDate. Changing one does not adjust the others.
struct SavingsGoal {
    std::string id{};
    std::string name{};
    double target = 0.0;
    double current = 0.0;
    double monthlyContribution = 0.0;
    std::string targetDate{};
    std::string color{};

    bool operator==(const SavingsGoal&) const = default;

    static constexpr auto json_form = json::record<SavingsGoal>(
        "SavingsGoal", json::required("id", &SavingsGoal::id), json::required("name", &SavingsGoal::name),
        json::required("target", &SavingsGoal::target), json::required("current", &SavingsGoal::current),
        json::required("monthlyContribution", &SavingsGoal::monthlyContribution),
        json::required("targetDate", &SavingsGoal::targetDate), json::required("color", &SavingsGoal::color));
};

// A budget has no id: its name identifies it.
struct Budget {
    // Doubles as the key, so renaming a budget changes its identity, and anything that refers to
    // it by name must change with it.
    std::string name{};
    double budget = 0.0;
    std::optional<std::string> color{};
    std::optional<std::string> icon{};

    bool operator==(const Budget&) const = default;

    static constexpr auto json_form =
        json::record<Budget>("Budget", json::required("name", &Budget::name), json::required("budget", &Budget::budget),
                             json::optional("color", &Budget::color), json::optional("icon", &Budget::icon));
};

// An amount on a given date with an id of its own, held in a list by FinanceSettings.
struct BalanceCheckpoint {
    std::string id{};
    std::string date{};
    double amount = 0.0;
    std::optional<std::string> note{};

    bool operator==(const BalanceCheckpoint&) const = default;

    static constexpr auto json_form = json::record<BalanceCheckpoint>(
        "BalanceCheckpoint", json::required("id", &BalanceCheckpoint::id),
        json::required("date", &BalanceCheckpoint::date), json::required("amount", &BalanceCheckpoint::amount),
        json::optional("note", &BalanceCheckpoint::note));
};

struct FinanceSettings {
    std::vector<BalanceCheckpoint> balanceCheckpoints{};
    double startingBalance = 0.0;
    std::string startingBalanceDate{};
    // Given in percent, not as a fraction: the default is 25.0, not 0.25. New settings therefore
    // start with a non-zero reserve, unlike the other numbers in this document.
    double reservePercent = 25.0;
    std::vector<std::string> hiddenCategories{};

    bool operator==(const FinanceSettings&) const = default;

    // Uses record_defaulted, as FinanceData does, and lists every field as defaulted; the
    // remaining records use json::record.
    static constexpr auto json_form = json::record_defaulted<FinanceSettings>(
        "FinanceSettings", json::defaulted("balanceCheckpoints", &FinanceSettings::balanceCheckpoints),
        json::defaulted("startingBalance", &FinanceSettings::startingBalance),
        json::defaulted("startingBalanceDate", &FinanceSettings::startingBalanceDate),
        json::defaulted("reservePercent", &FinanceSettings::reservePercent),
        json::defaulted("hiddenCategories", &FinanceSettings::hiddenCategories));
};

// Its instants are text, unlike the epoch-millisecond instants of synced records.
struct WhatIfSnapshot {
    std::string id{};
    std::string name{};
    std::string createdAt{};
    std::string updatedAt{};
    // Full copies rather than ids, so later edits to the lists in FinanceData leave a saved
    // scenario as it was. The goals below are held in the same way.
    std::vector<Subscription> subscriptions{};
    std::vector<SavingsGoal> goals{};
    // Starts at 0.0, not at the 25.0 of FinanceSettings, and is required in the form. Code that
    // makes a snapshot must copy the current percentage in.
    double reservePercent = 0.0;

    bool operator==(const WhatIfSnapshot&) const = default;

    static constexpr auto json_form = json::record<WhatIfSnapshot>(
        "WhatIfSnapshot", json::required("id", &WhatIfSnapshot::id), json::required("name", &WhatIfSnapshot::name),
        json::required("createdAt", &WhatIfSnapshot::createdAt),
        json::required("updatedAt", &WhatIfSnapshot::updatedAt),
        json::defaulted("subscriptions", &WhatIfSnapshot::subscriptions),
        json::defaulted("goals", &WhatIfSnapshot::goals),
        json::required("reservePercent", &WhatIfSnapshot::reservePercent));
};

struct FinanceData {
    std::vector<Account> accounts{};
    std::vector<Transaction> transactions{};
    std::vector<Subscription> subscriptions{};
    std::vector<UpcomingBill> bills{};
    // Has the same element type as subscriptions, so the compiler will not notice if the two lists
    // are swapped, for example in positional initialisation.
    std::vector<Subscription> entries{};
    std::vector<SavingsGoal> goals{};
    std::vector<Budget> budgets{};
    FinanceSettings settings{};
    std::vector<WhatIfSnapshot> snapshots{};

    // Compares the whole document in depth, so its cost grows with the document. Lists must match
    // in order as well: the same accounts in another order make two documents unequal.
    bool operator==(const FinanceData&) const = default;

    // Each top-level part is listed as defaulted, so none is marked required. A new list needs
    // both a member above and an entry here.
    static constexpr auto json_form = json::record_defaulted<FinanceData>(
        "FinanceData", json::defaulted("accounts", &FinanceData::accounts),
        json::defaulted("transactions", &FinanceData::transactions),
        json::defaulted("subscriptions", &FinanceData::subscriptions), json::defaulted("bills", &FinanceData::bills),
        json::defaulted("entries", &FinanceData::entries), json::defaulted("goals", &FinanceData::goals),
        json::defaulted("budgets", &FinanceData::budgets), json::defaulted("settings", &FinanceData::settings),
        json::defaulted("snapshots", &FinanceData::snapshots));
};

}  // namespace records
