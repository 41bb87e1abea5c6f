#pragma once
// Window work asked for from a background thread (the focus monitor, the shield
// watchdog, a dictation) runs on the main thread, which owns the windows; the
// asking thread waits for its answer, though never past a time-out, so that a
// main thread that has stopped turning cannot hold it for ever. The work may
// still run after the wait gave up: it owns what it uses.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/desktop/main_thread.hpp"

namespace main_thread_calls {

namespace detail {

template <class T>
struct Answer {
    std::mutex mutex;
    std::condition_variable given;
    std::optional<T> value;

    void give(T answer)
    {
        {
            std::scoped_lock lock(mutex);
            value = std::move(answer);
        }
        given.notify_all();
    }
    std::optional<T> wait(std::chrono::milliseconds time_out)
    {
        std::unique_lock lock(mutex);
        given.wait_for(lock, time_out, [&] { return value.has_value(); });
        return value;
    }
};

// Hands the question to `post` (false: refused) and waits for its answer.
template <class T, class Post>
std::optional<T> ask_through(Post&& post, std::function<T()> question, std::chrono::milliseconds time_out)
{
    auto answer = std::make_shared<Answer<T>>();
    if (!post([answer, question = std::move(question)] { answer->give(question()); }))
        return std::nullopt;
    return answer->wait(time_out);
}

}  // namespace detail

// From a background thread: the answer, or none when the main thread did not
// get to it in time.
template <class T>
std::optional<T> ask_main_thread(platform::MainThread& main_thread, std::function<T()> question,
                                 std::chrono::milliseconds time_out)
{
    return detail::ask_through(
        [&](std::function<void()> work) {
            main_thread.post(std::move(work));
            return true;
        },
        std::move(question), time_out);
}

class MainThreadCalls {
public:
    // Made on the main thread: calls made there later run at once.
    MainThreadCalls(platform::MainThread& main_thread, std::chrono::milliseconds time_out);

    // The answer, or none when the main thread did not get to it in time or the
    // calls are closed.
    template <class T>
    std::optional<T> ask(std::function<T()> question)
    {
        if (std::this_thread::get_id() == main_id_)
            return question();
        return detail::ask_through([this](std::function<void()> work) { return post(std::move(work)); },
                                   std::move(question), time_out_);
    }
    // Runs it there without waiting for it.
    void run_later(std::function<void()> work);
    // From now on nothing waits on the main thread (the event loop has ended).
    void close();

private:
    bool post(std::function<void()> work);

    platform::MainThread& main_thread_;
    std::chrono::milliseconds time_out_;
    std::thread::id main_id_;
    std::mutex mutex_;
    bool closed_ = false;
};

}  // namespace main_thread_calls
