#include "sync_collection/list_deadline.hpp"

namespace sync_collection {

std::optional<std::size_t> ListExchange::digest_of(const ListReply& reply)
{
    if (!reply)
        return std::nullopt;
    return std::hash<std::string_view>{}(reply->text);
}

std::optional<ListReply> ListExchange::wait_until(std::optional<Clock::time_point> due)
{
    std::unique_lock lock(mutex_);
    if (due)
        finished_.wait_until(lock, *due, [&] { return ended_; });
    else
        finished_.wait(lock, [&] { return ended_; });
    waiting_over_ = true;
    if (!ended_)
        return std::nullopt;
    return std::move(settled_);
}

bool ListExchange::settle_unchanged(json::Text reply)
{
    std::lock_guard lock(mutex_);
    if (waiting_over_)
        return false;
    ended_ = true;
    settled_ = std::move(reply);
    finished_.notify_all();
    return true;
}

void ListExchange::finish_compared(ListReply settled, std::optional<std::size_t> digest)
{
    std::unique_lock lock(mutex_);
    ended_ = true;
    settled_digest_ = digest;
    if (!waiting_over_)
        settled_ = std::move(settled);
    finished_.notify_all();
    announce_if_changed(lock);
}

bool ListExchange::ended()
{
    std::lock_guard lock(mutex_);
    return ended_;
}

void ListExchange::served(const json::Text* reply)
{
    std::unique_lock lock(mutex_);
    served_digest_ = reply ? std::optional(std::hash<std::string_view>{}(reply->text)) : std::nullopt;
    announce_if_changed(lock);
}

void ListExchange::announce_if_changed(std::unique_lock<std::mutex>& lock)
{
    // Only an exchange that settled tells the page anything, and only when
    // the page holds something else.
    if (!ended_ || !settled_digest_ || !served_digest_ || *served_digest_ == settled_digest_ || announced_)
        return;
    announced_ = true;
    lock.unlock();
    announce_();
}

ListDeadline::Claim ListDeadline::claim(const std::string& user_id, std::string_view collection,
                                        std::function<void()> announce)
{
    std::lock_guard lock(mutex_);
    Key key(user_id, collection);
    if (auto found = going_on_.find(key); found != going_on_.end() && !found->second->ended())
        return {found->second, false};
    auto exchange = std::make_shared<ListExchange>([this, key, announce = std::move(announce)] {
        owe_full_list(key);
        announce();
    });
    going_on_.insert_or_assign(key, exchange);
    return {std::move(exchange), true, owed_full_list_.erase(key) > 0};
}

void ListDeadline::owe_full_list(const Key& key)
{
    std::lock_guard lock(mutex_);
    owed_full_list_.insert(key);
}

void ListDeadline::release(const std::string& user_id, std::string_view collection, const ListExchange* exchange)
{
    std::lock_guard lock(mutex_);
    auto found = going_on_.find(Key(user_id, collection));
    if (found != going_on_.end() && found->second.get() == exchange)
        going_on_.erase(found);
}

bool ListDeadline::unsettled(const std::string& user_id, std::string_view collection)
{
    std::lock_guard lock(mutex_);
    const Key key(user_id, collection);
    if (auto found = going_on_.find(key); found != going_on_.end() && !found->second->ended())
        return true;
    return owed_full_list_.contains(key);
}

}  // namespace sync_collection
