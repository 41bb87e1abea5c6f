#pragma once
// The statements a connection keeps between uses, by their SQL text: a store
// runs the same few statements again and again, and preparing each afresh
// spent more time in SQLite's parser than in running it. A statement given
// back is reset and unbound; a text in use twice at once gets a second one.
// Used, as its connection is, by one thread at a time.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace sqlite {

class StatementCache {
public:
    // The statements of one text; its address stays while the cache lives.
    struct Entry {
        std::vector<sqlite3_stmt*> idle;
    };

    // Texts kept at most (built texts could otherwise grow it without end),
    // and statements kept idle per text.
    static constexpr std::size_t text_limit = 128;
    static constexpr std::size_t idle_limit = 4;

    StatementCache() = default;
    StatementCache(const StatementCache&) = delete;
    StatementCache& operator=(const StatementCache&) = delete;
    ~StatementCache();

    // Where the statements of `sql` are kept, made on first use; nullptr when
    // the cache is full or closed.
    Entry* entry(std::string_view sql);
    // A kept statement of the entry, or nullptr.
    static sqlite3_stmt* take(Entry* entry);
    // Takes back a statement out of `entry` (nullptr: not kept), resets and
    // unbinds it; finalizes it when there is no room, or once closed.
    void give_back(Entry* entry, sqlite3_stmt* statement);
    // Finalizes the idle statements, and from now on those given back: the
    // connection is closing.
    void close();

private:
    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };

    bool open_ = true;
    std::unordered_map<std::string, Entry, TextHash, std::equal_to<>> entries_;
};

}  // namespace sqlite
