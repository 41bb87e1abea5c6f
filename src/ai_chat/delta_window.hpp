#pragma once
// A reply's deltas reach the pages at most about once a frame. Providers send a
// reply a few characters at a time, each in a piece of its own, and every event
// costs each page the same whatever it carries: a delta waits up to one frame for
// the ones after it and goes on with them as one. Any other event sends the
// waiting text first, so the order holds.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "records/chat_stream.hpp"

namespace ai_chat {

// One frame of the pages.
inline constexpr std::chrono::milliseconds delta_window_length{16};

class DeltaWindow {
public:
    // `deliver` takes one event's JSON text; false when the program is ending.
    explicit DeltaWindow(std::function<bool(std::string event_json)> deliver,
                         std::chrono::milliseconds length = delta_window_length);
    // Sends the text still waiting.
    ~DeltaWindow();
    DeltaWindow(const DeltaWindow&) = delete;
    DeltaWindow& operator=(const DeltaWindow&) = delete;

    // False once an event was refused; nothing more is sent then.
    bool relay(records::BackendStreamEvent event);

private:
    bool send_waiting(std::unique_lock<std::mutex>& lock);
    bool send(const records::BackendStreamEvent& event);
    void send_when_due();

    std::function<bool(std::string)> deliver_;
    const std::chrono::milliseconds length_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::optional<records::ChatDeltaEvent> waiting_;
    std::chrono::steady_clock::time_point due_{};
    bool refused_ = false;
    bool closing_ = false;
    std::thread timer_;
};

}  // namespace ai_chat
