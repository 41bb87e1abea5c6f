#pragma once
// What the page-to-native bridge delivers and how the native side talks back.
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "json/text.hpp"
#include "json/value.hpp"

namespace platform {

// What settles a call: a JSON value, or JSON text a command wrote itself,
// which reaches the page as it is.
class Reply {
public:
    Reply() = default;  // null
    Reply(json::Value value)
        : content_(std::move(value))
    {
    }
    Reply(json::Text text)
        : content_(std::move(text))
    {
    }

    // The written text, or nullptr when the reply is a value.
    const json::Text* text() const { return std::get_if<json::Text>(&content_); }
    // The value, or nullptr when the reply is written text.
    const json::Value* value() const { return std::get_if<json::Value>(&content_); }

    // The reply as a value, for callers inside the process that look into it.
    // Written text is parsed here, which costs what the text saved: the bridge
    // itself never converts. Text that is not JSON gives a discarded value.
    operator json::Value() const&
    {
        if (const json::Text* written = text())
            return json::Value::parse(written->text, nullptr, false);
        return *value();
    }
    operator json::Value() &&
    {
        if (const json::Text* written = text())
            return json::Value::parse(written->text, nullptr, false);
        return std::move(std::get<json::Value>(content_));
    }

private:
    std::variant<json::Value, json::Text> content_;
};

// Settles the page's call exactly once; must be called on the main thread.
using Responder = std::function<void(bool ok, Reply reply)>;

struct Invocation {
    std::string command;
    json::Value args = json::Value::object();
    std::string window;  // label of the web view that sent the call
    Responder respond;
};

using InvokeHandler = std::function<void(Invocation)>;

// Delivers events to the pages: every window, or only those with the target label.
// Callable from any thread.
class EventSink {
public:
    virtual ~EventSink() = default;
    virtual void emit(std::string event, json::Value payload, std::optional<std::string> target = std::nullopt) = 0;
};

}  // namespace platform
