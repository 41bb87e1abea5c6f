/*
 * Runs a write transaction, or a savepoint inside an open one, as SQL on the connection. A
 * non-null connection_ marks it as unfinished; commit, rollback and a move clear it, so the
 * destructor then does nothing.
 */
#include "sqlite/transaction.hpp"

#include <utility>

namespace sqlite {

namespace {
// One name serves every depth: SQLite picks the innermost savepoint of that name, so nested ones
// must end in reverse order.
constexpr const char* savepoint = "nested_transaction";
}

std::expected<Transaction, std::string> Transaction::begin(Connection& connection)
{
    const bool nested = connection.in_transaction();
    auto begun =
        nested ? connection.execute(std::string("SAVEPOINT ") + savepoint) : connection.execute("BEGIN IMMEDIATE");
    if (!begun)
        return std::unexpected(begun.error());
    return Transaction(connection, nested);
}

Transaction::Transaction(Transaction&& other) noexcept
    : connection_(std::exchange(other.connection_, nullptr))
    , nested_(other.nested_)
{
}

Transaction::~Transaction() { rollback(); }

std::expected<void, std::string> Transaction::commit()
{
    if (!connection_)
        return std::unexpected(std::string("transaction already ended"));
    auto committed = connection_->execute(nested_ ? std::string("RELEASE ") + savepoint : std::string("COMMIT"));
    if (!committed) {
        rollback();
        return committed;
    }
    connection_ = nullptr;
    return {};
}

void Transaction::rollback()
{
    // A failed COMMIT can leave SQLite already out of the transaction (it rolls
    // back by itself on some errors); a second ROLLBACK would only add noise.
    if (connection_ && connection_->in_transaction()) {
        // ROLLBACK TO undoes the changes but leaves the savepoint open; RELEASE then removes it.
        if (nested_)
            (void)connection_->execute(std::string("ROLLBACK TO ") + savepoint + "; RELEASE " + savepoint);
        else
            (void)connection_->execute("ROLLBACK");
    }
    connection_ = nullptr;
}

}  // namespace sqlite
