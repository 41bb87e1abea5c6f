#pragma once
// A run's write transaction on its store: every write of several statements
// goes through one, so that it runs as a turn on the file's shared writer
// (shared_writer.hpp). While it is open, the store's connection() is the
// writer's, so that every read and write of the run, in any function it
// calls, sees and joins the same transaction. commit() returns once the
// write is durable; a transaction ended without a commit leaves nothing
// behind. Begun inside another, it is a savepoint of that one.
#include "local_store/shared_writer.hpp"
#include "sqlite/connection.hpp"
#include "sqlite/transaction.hpp"

#include <expected>
#include <memory>
#include <optional>
#include <string>

namespace local_store {

class UserStore;

class WriteTransaction {
public:
    static std::expected<WriteTransaction, std::string> begin(UserStore& store);

    WriteTransaction(WriteTransaction&& other) noexcept;
    WriteTransaction& operator=(WriteTransaction&&) = delete;
    WriteTransaction(const WriteTransaction&) = delete;
    WriteTransaction& operator=(const WriteTransaction&) = delete;
    ~WriteTransaction();

    sqlite::Connection& connection();

    // On failure nothing of the transaction is kept and the error is returned.
    std::expected<void, std::string> commit();

private:
    WriteTransaction(UserStore& store, std::shared_ptr<SharedWriter> turn, sqlite::Transaction savepoint);
    // Gives the turn back; `kept` as for SharedWriter::end_turn.
    std::expected<void, std::string> end_turn(bool kept);

    UserStore* store_;
    std::shared_ptr<SharedWriter> turn_;  // null for a savepoint inside another of the run's
    std::optional<sqlite::Transaction> savepoint_;
};

}  // namespace local_store
