/*
 * Wraps one prepared statement through its life: bind values, step through rows, read columns,
 * then reset or release it. The state shared with the connection serves two ends here: release
 * gives the statement back to its cache, and step settles a commit the statement may have made.
 * Column readers are strict about the stored type and return an error where SQLite itself would
 * convert.
 */
#include "sqlite/statement.hpp"

#include <sqlite3.h>

#include <utility>

namespace sqlite {

// The source keeps neither statement nor state, so its own release comes down to finalizing null,
// which SQLite ignores.
Statement::Statement(Statement&& other) noexcept
    : db_(other.db_)
    , statement_(std::exchange(other.statement_, nullptr))
    , state_(std::move(other.state_))
    , entry_(std::exchange(other.entry_, nullptr))
{
}

Statement& Statement::operator=(Statement&& other) noexcept
{
    if (this != &other) {
        // The statement held so far has to go back under its own state and entry, before these are
        // overwritten.
        release();
        db_ = other.db_;
        statement_ = std::exchange(other.statement_, nullptr);
        state_ = std::move(other.state_);
        entry_ = std::exchange(other.entry_, nullptr);
    }
    return *this;
}

Statement::~Statement() { release(); }

void Statement::release()
{
    if (state_)
        state_->statements.give_back(entry_, std::exchange(statement_, nullptr));
    else
        sqlite3_finalize(std::exchange(statement_, nullptr));
}

std::expected<void, std::string> Statement::check(int rc) const
{
    if (rc == SQLITE_OK)
        return {};
    return std::unexpected(std::string(sqlite3_errmsg(db_)));
}

std::expected<void, std::string> Statement::bind(int index, std::string_view text)
{
    // SQLITE_TRANSIENT makes SQLite copy the text during the call, so the caller's buffer may go
    // away before the statement is stepped.
    return check(sqlite3_bind_text64(statement_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
}

std::expected<void, std::string> Statement::bind(int index, Bytes value)
{
    // A null pointer would bind NULL; the empty literal keeps an empty value a blob of length
    // zero.
    const char* data = value.bytes.data() ? value.bytes.data() : "";
    return check(sqlite3_bind_blob64(statement_, index, data, value.bytes.size(), SQLITE_TRANSIENT));
}

std::expected<void, std::string> Statement::bind(int index, std::int64_t value)
{
    return check(sqlite3_bind_int64(statement_, index, value));
}

std::expected<void, std::string> Statement::bind(int index, const std::optional<std::string>& text)
{
    return text ? bind(index, std::string_view(*text)) : bind(index, std::nullopt);
}

std::expected<void, std::string> Statement::bind(int index, std::nullopt_t)
{
    return check(sqlite3_bind_null(statement_, index));
}

int Statement::parameter_count() const { return sqlite3_bind_parameter_count(statement_); }

std::string Statement::parameter_count_error(std::size_t given) const
{
    return "statement expects " + std::to_string(parameter_count()) + " parameters but " + std::to_string(given) +
           " were given";
}

std::expected<bool, std::string> Statement::step()
{
    int rc = sqlite3_step(statement_);
    if (rc == SQLITE_ROW)
        return true;
    // A statement that ran outside a transaction has committed by now.
    std::expected<void, std::string> settled;
    // Settled before the result is looked at, so a commit is synced even when the step reports an
    // error. A step that returned a row has left already, and its statement is settled when it
    // finishes.
    if (state_)
        settled = state_->commits.settle(db_);
    if (rc != SQLITE_DONE)
        return std::unexpected(std::string(sqlite3_errmsg(db_)));
    // The statement itself succeeded, but its commit could not be made durable, so the caller gets
    // an error instead of the end of the rows.
    if (!settled)
        return std::unexpected(std::move(settled.error()));
    return false;
}

std::expected<void, std::string> Statement::run()
{
    // Rows are thrown away, but the statement is stepped to its end, because only then is its work
    // complete and its commit settled.
    for (;;) {
        auto row = step();
        if (!row)
            return std::unexpected(row.error());
        if (!*row)
            return {};
    }
}

void Statement::reset()
{
    sqlite3_reset(statement_);
    // A reset alone keeps the bound values; clearing makes each parameter NULL until it is bound
    // again.
    sqlite3_clear_bindings(statement_);
}

std::string Statement::column_type_error(int column, const char* wanted) const
{
    const char* name = sqlite3_column_name(statement_, column);
    // Without a name the column's index stands in: "column 2 does not hold TEXT".
    return std::string("column ") + (name ? name : std::to_string(column)) + " does not hold " + wanted;
}

std::expected<std::string_view, std::string> Statement::column_bytes(int column, int type, const char* wanted) const
{
    // One call into the statement for the column, then its value read directly:
    // a load reads a few texts from each of thousands of rows. The connection
    // has no mutex of its own, so the value needs no protection.
    sqlite3_value* value = sqlite3_column_value(statement_, column);
    // Tested before the value is read, since asking SQLite for the text of a number would convert
    // it. A NULL fails here too.
    if (sqlite3_value_type(value) != type)
        return std::unexpected(column_type_error(column, wanted));
    const void* bytes =
        type == SQLITE_TEXT ? static_cast<const void*>(sqlite3_value_text(value)) : sqlite3_value_blob(value);
    // Asked for after the pointer, so that the size belongs to the form just fetched. The view
    // points into SQLite's memory and ends with the next step, reset or release.
    auto size = static_cast<std::size_t>(sqlite3_value_bytes(value));
    // SQLite gives a null pointer for an empty blob; the view then points at an empty literal.
    return std::string_view(bytes ? static_cast<const char*>(bytes) : "", size);
}

std::expected<std::string_view, std::string> Statement::text_view(int column) const
{
    return column_bytes(column, SQLITE_TEXT, "TEXT");
}

std::expected<std::string_view, std::string> Statement::blob_view(int column) const
{
    return column_bytes(column, SQLITE_BLOB, "BLOB");
}

std::expected<std::string, std::string> Statement::text(int column) const
{
    auto view = text_view(column);
    if (!view)
        return std::unexpected(view.error());
    // The copy stays valid after the statement moves on, unlike the view.
    return std::string(*view);
}

std::expected<std::optional<std::string>, std::string> Statement::optional_text(int column) const
{
    // Only NULL becomes an empty optional; a number or a blob is still an error from text.
    if (sqlite3_column_type(statement_, column) == SQLITE_NULL)
        return std::optional<std::string>{};
    auto value = text(column);
    if (!value)
        return std::unexpected(value.error());
    return std::optional<std::string>(std::move(*value));
}

std::expected<std::int64_t, std::string> Statement::integer(int column) const
{
    // No conversion: a column holding 1.0 or the text "1" is refused.
    if (sqlite3_column_type(statement_, column) != SQLITE_INTEGER)
        return std::unexpected(column_type_error(column, "INTEGER"));
    return static_cast<std::int64_t>(sqlite3_column_int64(statement_, column));
}

std::expected<bool, std::string> Statement::boolean(int column) const
{
    auto value = integer(column);
    if (!value)
        return std::unexpected(value.error());
    // Any integer but 0 counts as true, so 2 does as well.
    return *value != 0;
}

}  // namespace sqlite
