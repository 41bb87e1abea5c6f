/*
 * Passes events, tool results and end signals between the threads that share one chat stream, and
 * keeps the register of streams by id and user. The composing side queues events and blocks for
 * tool results, while the writing side is woken and drains the queue. One mutex guards each
 * stream's state and another guards the register. Register calls take the register's lock first
 * and then a stream's, so stream code must not take them the other way round.
 */
#include "server/ai/streams.hpp"

#include <algorithm>
#include <utility>

#include "random_id/uuid.hpp"

namespace server_ai {
namespace {

constexpr std::size_t max_waiting_results = 16;
constexpr std::size_t ended_kept = 4096;

}  // namespace

StreamControl::StreamControl(std::string id, std::string user_id)
    : id_(std::move(id))
    , user_id_(std::move(user_id))
{
}

void StreamControl::stop()
{
    // Runs before the lock is taken, because end() locks the same mutex, which is not recursive.
    end();
    std::lock_guard lock(mutex_);
    stopped_ = true;
    changed_.notify_all();
    wake();
}

bool StreamControl::stopped() const
{
    std::lock_guard lock(mutex_);
    return stopped_;
}

bool StreamControl::running() const
{
    std::lock_guard lock(mutex_);
    return !stopped_ && !finished_;
}

bool StreamControl::post_result(ToolResult result)
{
    std::lock_guard lock(mutex_);
    if (results_.size() >= max_waiting_results)
        return false;
    results_.push_back(std::move(result));
    changed_.notify_all();
    return true;
}

std::optional<ToolResult> StreamControl::await_result(std::chrono::milliseconds limit)
{
    std::unique_lock lock(mutex_);
    // The predicate is checked before the first wait and after each wake-up, so a result posted
    // earlier is returned at once. A stop wins even when results are still queued.
    changed_.wait_for(lock, limit, [this] { return stopped_ || !results_.empty(); });
    if (stopped_ || results_.empty())
        return std::nullopt;
    ToolResult result = std::move(results_.front());
    results_.pop_front();
    return result;
}

void StreamControl::emit(std::string event)
{
    std::lock_guard lock(mutex_);
    events_.push_back(std::move(event));
    wake();
}

void StreamControl::finish(std::string last_event)
{
    end();
    std::lock_guard lock(mutex_);
    // The last event and the finished flag change under one lock, so take() cannot return one
    // without the other.
    events_.push_back(std::move(last_event));
    finished_ = true;
    wake();
}

StreamControl::Taken StreamControl::take()
{
    std::lock_guard lock(mutex_);
    Taken taken{std::move(events_), finished_};
    // A moved-from vector has no guaranteed content, so it is emptied explicitly before the next
    // emit().
    events_.clear();
    return taken;
}

void StreamControl::set_waker(std::function<void()> waker)
{
    std::lock_guard lock(mutex_);
    waker_ = std::move(waker);
}

void StreamControl::set_ending(std::function<void()> ending)
{
    std::lock_guard lock(mutex_);
    ending_ = std::move(ending);
}

void StreamControl::end()
{
    std::function<void()> ending;
    {
        std::lock_guard lock(mutex_);
        // Swapping the callback out under the lock lets only one of two racing callers get it. It
        // is then called unlocked, so it may use this stream.
        ending = std::exchange(ending_, {});
    }
    if (ending)
        ending();
}

void StreamControl::wake()
{
    // The waker runs with this stream's mutex held, so it must not call back into the stream,
    // take() included.
    if (waker_)
        waker_();
}

std::shared_ptr<StreamControl> ChatStreams::open(const std::string& user_id)
{
    // A stream id names the stream to whoever holds it, so it is drawn from the secure source.
    auto stream = std::make_shared<StreamControl>("chat_" + random_id::new_uuid().value_or(""), user_id);
    std::lock_guard lock(mutex_);
    // A stopped stream still here is only waiting for its agent to leave a provider
    // call: it sends nothing more, so a question asked again at once is not refused.
    const bool busy = std::ranges::any_of(running_, [&user_id](const auto& entry) {
        return entry.second->user_id() == user_id && entry.second->running();
    });
    if (busy)
        return nullptr;
    // The check and this insertion share one lock, so two simultaneous requests of a user cannot
    // both pass.
    running_[stream->id()] = stream;
    return stream;
}

void ChatStreams::close(const std::string& id)
{
    std::lock_guard lock(mutex_);
    auto found = running_.find(id);
    if (found == running_.end())
        return;
    ended_[id] = found->second->user_id();
    ended_order_.push_back(id);
    running_.erase(found);
    while (ended_order_.size() > ended_kept) {
        ended_.erase(ended_order_.front());
        ended_order_.pop_front();
    }
}

ChatStreams::Lookup ChatStreams::find(const std::string& user_id, const std::string& id,
                                      std::shared_ptr<StreamControl>& running) const
{
    std::lock_guard lock(mutex_);
    if (auto found = running_.find(id); found != running_.end() && found->second->user_id() == user_id) {
        running = found->second;
        return Lookup::running;
    }
    if (auto found = ended_.find(id); found != ended_.end() && found->second == user_id)
        return Lookup::ended;
    return Lookup::unknown;
}

void ChatStreams::stop_all()
{
    std::lock_guard lock(mutex_);
    for (auto& [id, stream] : running_)
        stream->stop();
}

}  // namespace server_ai
