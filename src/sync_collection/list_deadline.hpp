#pragma once
// A list the page waits for answers within a short deadline. Its exchange with
// the server (the legacy fetch of the whole collection, or the sync v2 push and
// pull) can take far longer than reading the local state. Once the deadline has
// passed, the local state is served, as when the exchange fails, and the
// exchange goes on to its end on the pool: the list's own flow, with every rule
// of its merge, queues and prune. When it ends with an answer other than the
// one served, `zintra://workspace-changed` names the collection, so that the
// page lists it again and finds the exchange's outcome in the store.
//
// The exchange stays bound to the session it began under: it writes only to
// the store of its own user, and once the signed-in user has changed since it
// began (even for a moment) it announces nothing. One exchange of a
// collection goes on at a time for a user: a list that comes meanwhile is
// served the local state at once, and the exchange's outcome is compared with
// the latest answer served. Once it has its reply it no longer goes on: the
// list that comes then (the one its announcement brings, say) begins another.
//
// A legacy collection keeps nothing of the server's list in its store (tasks
// keep the last one fetched in memory), so the local state it serves after
// the deadline may lack what the exchange brought each time: the list that
// follows an announcement therefore waits for its exchange to end, and a slow
// server never keeps the page reloading.
#include "json/text.hpp"

#include <boost/asio/thread_pool.hpp>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>

namespace sync_collection {

using ListReply = std::expected<json::Text, std::string>;

// How long the page's list of a collection waits for its exchange.
inline constexpr std::chrono::milliseconds page_list_deadline{400};

// One exchange that a list has begun, between the list that waits for it and
// the pool thread that runs it.
class ListExchange {
public:
    using Clock = std::chrono::steady_clock;

    // `announce` tells the page that the collection changed; it runs at most
    // once, on whichever thread learns that the answers differ.
    explicit ListExchange(std::function<void()> announce)
        : announce_(std::move(announce))
    {
    }

    // The exchange's reply when it came by `due` (without one: when it came);
    // otherwise nullopt, and the reply that ends the exchange is only
    // compared with the one served.
    std::optional<ListReply> wait_until(std::optional<Clock::time_point> due);
    // The exchange's end, on the pool.
    void finish(ListReply settled)
    {
        const auto digest = digest_of(settled);
        finish_compared(std::move(settled), digest);
    }
    // As finish, for a reply that holds its records with a version: `digest`
    // is that of the records' text, which is what the one served is compared with.
    void finish(ListReply settled, std::size_t digest) { finish_compared(std::move(settled), digest); }
    // The exchange's end with an "unchanged" reply, which only the list waiting
    // for it can use: false, and nothing ended, once that list waits no more.
    bool settle_unchanged(json::Text reply);
    static std::optional<std::size_t> digest_of(const ListReply& reply);
    // What the page was answered meanwhile from the local state (nullopt: an
    // error, which holds nothing the exchange could match).
    void served(const json::Text* reply);
    // Whether the exchange has its reply: it writes nothing more, and what is
    // left of it (telling the page, letting the next list begin another)
    // holds no list back.
    bool ended();

private:
    void finish_compared(ListReply settled, std::optional<std::size_t> digest);
    void announce_if_changed(std::unique_lock<std::mutex>& lock);

    std::mutex mutex_;
    std::condition_variable finished_;
    std::function<void()> announce_;
    std::optional<ListReply> settled_;  // for the list that waits, until it takes it
    bool waiting_over_ = false;
    bool ended_ = false;
    bool announced_ = false;
    std::optional<std::size_t> settled_digest_;  // of a settled reply (none for a failure)
    std::optional<std::optional<std::size_t>> served_digest_;  // of the latest answer served
};

// Process-wide: the pool that carries the exchanges on, the deadline, and the
// exchange that goes on for each user and collection.
class ListDeadline {
public:
    using Pool = boost::asio::thread_pool::executor_type;

    ListDeadline(Pool pool, std::chrono::milliseconds wait)
        : pool_(std::move(pool))
        , wait_(wait)
    {
    }

    std::chrono::milliseconds wait() const { return wait_; }
    const Pool& pool() const { return pool_; }

    struct Claim {
        std::shared_ptr<ListExchange> exchange;
        bool began = false;  // false: the exchange was already going on
        bool waits_to_end = false;  // the page was told of a change: this list waits for it
    };
    // A new exchange for the user's collection, or the one going on.
    // `announce` runs when the exchange ends with an answer the page lacks.
    Claim claim(const std::string& user_id, std::string_view collection, std::function<void()> announce);
    // The exchange has ended: the next list begins another.
    void release(const std::string& user_id, std::string_view collection, const ListExchange* exchange);
    // Whether the store may hold what the page's lists have not brought it: an exchange
    // of the user's collection goes on (it may write yet), or one has ended with an
    // outcome the page was told of and has not listed since.
    bool unsettled(const std::string& user_id, std::string_view collection);

private:
    using Key = std::pair<std::string, std::string>;

    void owe_full_list(const Key& key);

    Pool pool_;
    std::chrono::milliseconds wait_;
    std::mutex mutex_;
    std::map<Key, std::shared_ptr<ListExchange>> going_on_;
    std::set<Key> owed_full_list_;
};

}  // namespace sync_collection
