#pragma once
// Fakes of the opener, the main thread and the event sink for tests.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/desktop/bridge.hpp"
#include "platform/desktop/main_thread.hpp"
#include "platform/desktop/opener.hpp"

namespace platform {

class FakeOpener final : public Opener {
public:
    std::expected<void, std::string> open_uri(const std::string& uri) override
    {
        // Recorded before `failure` is looked at, so a failed attempt is listed too.
        opened.push_back(uri);
        if (failure)
            return std::unexpected(*failure);
        return {};
    }
    std::vector<std::string> opened;
    // Stays in force until the test resets it: each open_uri() fails with this text, not just the
    // next one.
    std::optional<std::string> failure;
};

// Runs posted work at once, on the posting thread.
class InlineMainThread final : public MainThread {
public:
    void post(std::function<void()> work) override { work(); }
};

// Queues posted work until the test's "main thread" runs it.
class QueuedMainThread final : public MainThread {
public:
    void post(std::function<void()> work) override
    {
        {
            std::lock_guard lock(mutex_);
            queue_.push_back(std::move(work));
        }
        ready_.notify_all();
    }
    // Runs queued work until `count` items ran; false when the time-out passed first.
    bool run(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(10))
    {
        // One deadline covers the whole call: if the first of two items arrives after 6 s of the
        // default 10 s, about 4 s remain for the second, less the time the first took to run.
        auto deadline = std::chrono::steady_clock::now() + timeout;
        for (std::size_t ran = 0; ran < count; ++ran) {
            std::function<void()> work;
            {
                std::unique_lock lock(mutex_);
                // The predicate absorbs spurious wake-ups, and work already queued is taken even
                // when the deadline has passed.
                if (!ready_.wait_until(lock, deadline, [&] { return !queue_.empty(); }))
                    return false;
                work = std::move(queue_.front());
                queue_.pop_front();
            }
            // Runs with the mutex released, so the work may itself call post(); what it adds can
            // count towards `count`.
            work();
        }
        return true;
    }
    std::size_t pending()
    {
        std::lock_guard lock(mutex_);
        return queue_.size();
    }

private:
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::function<void()>> queue_;
};

struct EmittedEvent {
    std::string event;
    json::Value payload;
    std::optional<std::string> target;
};

class RecordingEvents final : public EventSink {
public:
    void emit(std::string event, Reply payload, std::optional<std::string> target) override
    {
        std::lock_guard lock(mutex_);
        events_.push_back({std::move(event), json::Value(std::move(payload)), std::move(target)});
    }
    std::vector<EmittedEvent> events()
    {
        std::lock_guard lock(mutex_);
        return events_;
    }

private:
    std::mutex mutex_;
    std::vector<EmittedEvent> events_;
};

}  // namespace platform
