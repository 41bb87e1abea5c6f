#pragma once
// What the page-to-native bridge delivers and how the native side talks back.
#include <functional>
#include <optional>
#include <string>

#include "json/value.hpp"

namespace platform {

// Settles the page's call exactly once; must be called on the main thread.
using Responder = std::function<void(bool ok, json::Value value)>;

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
