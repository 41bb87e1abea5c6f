#pragma once
// Restarting the program in place, for instance after an update.
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class ProcessControl {
public:
    virtual ~ProcessControl() = default;
    // Does not return on success: the running image is replaced by a fresh start.
    virtual std::expected<void, std::string> restart() = 0;
};

// Re-executes the running executable with `arguments` (the program path first).
// `before_restart` runs first, on the caller's thread: it gives up what the new
// process must be able to take (the single-instance lock, child processes).
std::unique_ptr<ProcessControl> exec_process_control(std::vector<std::string> arguments,
                                                     std::function<void()> before_restart);

}  // namespace platform
