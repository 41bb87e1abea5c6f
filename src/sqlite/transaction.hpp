#pragma once
// A write transaction: "BEGIN IMMEDIATE" on construction, "ROLLBACK" on scope
// exit unless commit() succeeded, so an abandoned or failed multi-row change
// leaves nothing behind.
//
// IMMEDIATE takes the write lock at once, waiting out the busy timeout for
// it. A deferred transaction that reads first would instead fail outright
// when another connection writes before it upgrades, and a check made by its
// reads (is the row still the one we loaded?) would not hold until COMMIT.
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
    explicit Transaction(Connection& connection)
        : connection_(&connection)
    {
    }
    void rollback();
    Connection* connection_;
};

}  // namespace sqlite
