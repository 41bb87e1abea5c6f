#pragma once
// What a connection shares with the statements it prepared: on the heap, so
// that it stays in place when the connection moves, and alive while any of
// its statements is.
#include "sqlite/durable_commits.hpp"
#include "sqlite/statement_cache.hpp"

namespace sqlite {

struct ConnectionState {
    StatementCache statements;
    DurableCommits commits;
};

}  // namespace sqlite
