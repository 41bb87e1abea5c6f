#include "sqlite/transaction.hpp"

#include <utility>

namespace sqlite {

std::expected<Transaction, std::string> Transaction::begin(Connection& connection)
{
    if (auto begun = connection.execute("BEGIN IMMEDIATE"); !begun)
        return std::unexpected(begun.error());
    return Transaction(connection);
}

Transaction::Transaction(Transaction&& other) noexcept
    : connection_(std::exchange(other.connection_, nullptr))
{
}

Transaction::~Transaction() { rollback(); }

std::expected<void, std::string> Transaction::commit()
{
    if (!connection_)
        return std::unexpected(std::string("transaction already ended"));
    auto committed = connection_->execute("COMMIT");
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
    if (connection_ && connection_->in_transaction())
        (void)connection_->execute("ROLLBACK");
    connection_ = nullptr;
}

}  // namespace sqlite
