/*
 * Runs a store's write as a savepoint on the file's shared writer. begin() takes a turn, opens the
 * savepoint and then sets the store's writing_ pointer; commit() and the destructor end the
 * savepoint first, then clear the pointer and give the turn back. A transaction begun while
 * writing_ is set owns only a savepoint and leaves the turn to the outer one.
 */
#include "local_store/write_transaction.hpp"

#include "local_store/user_store.hpp"
#include "result/try.hpp"

#include <utility>

namespace local_store {

std::expected<WriteTransaction, std::string> WriteTransaction::begin(UserStore& store)
{
    if (store.writing_)
        return WriteTransaction(store, nullptr, TRY(sqlite::Transaction::begin(store.connection())));
    // The run's own connection would hold the file's write lock against the writer.
    if (store.connection_.connection().in_transaction())
        return std::unexpected(std::string("a write began inside a transaction of the run's own connection"));
    auto writer = TRY(store.shared_writer());
    TRY(writer->begin_turn());
    // Inside the batch's transaction, so a savepoint of the run's own.
    auto savepoint = sqlite::Transaction::begin(writer->connection());
    // No WriteTransaction exists yet whose destructor would give the turn back.
    if (!savepoint) {
        (void)writer->end_turn(false);
        return std::unexpected(std::move(savepoint.error()));
    }
    store.writing_ = writer.get();
    return WriteTransaction(store, std::move(writer), std::move(*savepoint));
}

WriteTransaction::WriteTransaction(UserStore& store, std::shared_ptr<SharedWriter> turn, sqlite::Transaction savepoint)
    : store_(&store)
    , turn_(std::move(turn))
    , savepoint_(std::move(savepoint))
{
}

WriteTransaction::WriteTransaction(WriteTransaction&& other) noexcept
    : store_(other.store_)
    , turn_(std::move(other.turn_))
    , savepoint_(std::move(other.savepoint_))
{
    // A moved-from optional still holds a value; once cleared, the old object's commit() fails and
    // its destructor does nothing.
    other.savepoint_.reset();
}

WriteTransaction::~WriteTransaction()
{
    savepoint_.reset();  // rolls back what was not committed
    (void)end_turn(false);
}

sqlite::Connection& WriteTransaction::connection() { return store_->connection(); }

std::expected<void, std::string> WriteTransaction::commit()
{
    if (!savepoint_)
        return std::unexpected(std::string("transaction already ended"));
    auto released = savepoint_->commit();
    savepoint_.reset();
    // The turn is kept only if the savepoint was released.
    auto ended = end_turn(released.has_value());
    if (!released)
        return released;
    return ended;
}

std::expected<void, std::string> WriteTransaction::end_turn(bool kept)
{
    if (!turn_)
        return {};
    store_->writing_ = nullptr;
    // Emptying turn_ makes the destructor's call after a commit() do nothing.
    return std::exchange(turn_, nullptr)->end_turn(kept);
}

}  // namespace local_store
