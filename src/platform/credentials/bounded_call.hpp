#pragma once
// Runs the asynchronous GIO calls of one operation on a thread and a main
// context of their own, and waits for them no longer than a limit. A service
// that never answers, or a prompt that nobody can see, then costs the caller
// the limit and an error, never a frozen thread.
#include <gio/gio.h>

#include <chrono>
#include <condition_variable>
#include <exception>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>

namespace platform::credentials {

// Lives on the worker thread for one operation: its main context is the
// thread's default while it exists, and a timer on that context cancels every
// call of the operation once the limit has passed.
class CallScope {
public:
    explicit CallScope(std::chrono::milliseconds limit);
    ~CallScope();
    CallScope(const CallScope&) = delete;
    CallScope& operator=(const CallScope&) = delete;

    GCancellable* cancellable() const { return cancellable_; }
    bool timed_out() const { return timed_out_; }

    // Starts one call through start(cancellable, callback, user_data) and
    // iterates this scope's context until its result arrives. The caller
    // owns the returned result.
    template <typename Start>
    GAsyncResult* wait(Start&& start)
    {
        GAsyncResult* result = nullptr;
        start(cancellable_, &CallScope::keep_result, &result);
        while (!result)
            g_main_context_iteration(context_, TRUE);
        return result;
    }

private:
    static void keep_result(GObject*, GAsyncResult* result, gpointer slot);
    static gboolean on_limit(gpointer scope);

    GMainContext* context_;
    GCancellable* cancellable_;
    GSource* timer_;
    bool timed_out_ = false;
};

// The text of a time-out after `limit`.
std::string no_answer_message(std::chrono::milliseconds limit);

// Runs work(CallScope&) on a thread of its own and returns its outcome, or
// the time-out error once `limit` has passed. A late worker cancels its own
// calls and ends by itself; nothing it holds belongs to the caller.
template <typename Value, typename Work>
std::expected<Value, std::string> run_within(std::chrono::milliseconds limit, Work work)
{
    using Outcome = std::expected<Value, std::string>;
    struct Shared {
        std::mutex mutex;
        std::condition_variable finished;
        std::optional<Outcome> outcome;
    };
    auto shared = std::make_shared<Shared>();
    try {
        std::thread([shared, limit, work = std::move(work)]() mutable {
            Outcome outcome = [&]() -> Outcome {
                CallScope scope(limit);
                Outcome done = work(scope);
                if (!done && scope.timed_out())
                    return std::unexpected(no_answer_message(limit));
                return done;
            }();
            std::lock_guard lock(shared->mutex);
            shared->outcome = std::move(outcome);
            shared->finished.notify_all();
        }).detach();
    } catch (const std::exception& error) {
        return std::unexpected(std::string("The credential store could not be reached: ") + error.what());
    }
    std::unique_lock lock(shared->mutex);
    if (!shared->finished.wait_for(lock, limit, [&] { return shared->outcome.has_value(); }))
        return std::unexpected(no_answer_message(limit));
    return std::move(*shared->outcome);
}

}  // namespace platform::credentials
