#pragma once
// A write transaction: "BEGIN IMMEDIATE" on construction, "ROLLBACK" on scope
// exit unless commit() succeeded, so an abandoned or failed multi-row change
// leaves nothing behind.
//
// IMMEDIATE takes the write lock at once, waiting out the busy timeout for
// it. A deferred transaction that reads first would instead fail outright
// when another connection writes before it upgrades, and a check made by its
// reads (is the row still the one we loaded?) would not hold until COMMIT.
//
// Begun inside another transaction it is a savepoint of that one: a step
// that writes in its own transaction can then run as part of a larger change
// that must be all or nothing, and its commit only releases the savepoint.
#include "sqlite/connection.hpp"

#include <expected>
#include <string>

namespace sqlite {

class Transaction {
public:
    static std::expected<Transaction, std::string> begin(Connection& connection);

    Transaction(Transaction&& other) noexcept;
    Transaction& operator=(Transaction&&) = delete;
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    ~Transaction();

    // On failure the transaction is rolled back and the error returned.
    std::expected<void, std::string> commit();

private:
    Transaction(Connection& connection, bool nested)
        : connection_(&connection)
        , nested_(nested)
    {
    }
    void rollback();
    Connection* connection_;
    bool nested_;
};

}  // namespace sqlite
