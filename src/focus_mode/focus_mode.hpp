#pragma once
// Focus mode in the running program. The setup step loads the focus guard and
// the activity aggregator from the store and builds the shield, registering all
// three as managed state (a failure stops the start); then the foreground
// watcher and the focus monitor run until the program ends.
#include <expected>
#include <memory>
#include <string>

#include "command/app_handle.hpp"

namespace focus_mode {

class FocusMode {
public:
    explicit FocusMode(const command::AppHandle& app);
    ~FocusMode();
    FocusMode(const FocusMode&) = delete;
    FocusMode& operator=(const FocusMode&) = delete;

    // On the main thread, once the desktop services are registered.
    std::expected<void, std::string> prepare();
    // Starts watching the desktop; without a desktop to watch, nothing runs.
    void start();
    // A shield overlay was asked to close: that counts as going back to focus.
    void dismiss_shield();
    // Before the window shell goes: nothing watches, samples or waits on the
    // main thread any more. Idempotent.
    void stop();

private:
    struct Parts;
    command::AppHandle app_;
    std::unique_ptr<Parts> parts_;
};

}  // namespace focus_mode
