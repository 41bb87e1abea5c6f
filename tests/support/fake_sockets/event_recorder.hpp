#pragma once
// An event sink that keeps every event for the test to look at.
#include "platform/desktop/bridge.hpp"
#include "json/write.hpp"

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace fake_sockets {

class EventRecorder final : public platform::EventSink {
public:
    void emit(std::string event, platform::Reply payload, std::optional<std::string> target = std::nullopt) override
    {
        std::unique_lock lock(mutex_);
        const json::Text* written = payload.text();
        texts_.emplace_back(event, written ? written->text : json::write_text(*payload.value()));
        targets_.emplace_back(event, std::move(target));
        events_.emplace_back(std::move(event), json::Value(std::move(payload)));
        lock.unlock();
        if (after_each_)
            after_each_();
    }
    // Runs `then` on the sender's thread once each event is kept, so that a
    // test can act while the sender is still in its call (set it before any
    // event is sent).
    void after_each_event(std::function<void()> then) { after_each_ = std::move(then); }
    // The payloads as the page receives them.
    std::vector<std::string> texts(const std::string& event) const
    {
        std::lock_guard lock(mutex_);
        std::vector<std::string> found;
        for (const auto& [name, text] : texts_)
            if (name == event)
                found.push_back(text);
        return found;
    }
    std::vector<json::Value> payloads(const std::string& event) const
    {
        std::lock_guard lock(mutex_);
        std::vector<json::Value> found;
        for (const auto& [name, payload] : events_)
            if (name == event)
                found.push_back(payload);
        return found;
    }
    // The window each event was sent to, in the order of `payloads`; none for every window.
    std::vector<std::optional<std::string>> targets(const std::string& event) const
    {
        std::lock_guard lock(mutex_);
        std::vector<std::optional<std::string>> found;
        for (const auto& [name, target] : targets_)
            if (name == event)
                found.push_back(target);
        return found;
    }
    std::size_t count(const std::string& event, const json::Value& payload) const
    {
        std::size_t n = 0;
        for (const auto& seen : payloads(event))
            n += seen == payload ? 1 : 0;
        return n;
    }

private:
    std::function<void()> after_each_;
    mutable std::mutex mutex_;
    std::vector<std::pair<std::string, json::Value>> events_;
    std::vector<std::pair<std::string, std::string>> texts_;
    std::vector<std::pair<std::string, std::optional<std::string>>> targets_;
};

}  // namespace fake_sockets
