#pragma once
// Runs one piece of work on a thread of its own with the given stack size and waits
// for it to finish.
#include <cstddef>
#include <expected>
#include <functional>
#include <string>

namespace app {

std::expected<void, std::string> run_on_thread_with_stack(std::size_t stack_bytes, std::function<void()> work);

}  // namespace app
