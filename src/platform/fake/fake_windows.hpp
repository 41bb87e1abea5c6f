#pragma once
// In-memory windows for tests: each label keeps the state the real shell would show.
// The operations may come from the app's threads while a test reads `snapshot`.
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/desktop/windows.hpp"

namespace platform {

struct FakeWindowState {
    bool visible = false;
    bool minimized = false;
    bool maximized = false;
    bool focused = false;
    bool closed = false;
    bool transparent = false;
    bool dragging = false;
    int x = 0, y = 0, width = 0, height = 0;
};

class FakeWindows final : public Windows {
public:
    void add(const std::string& label)
    {
        std::lock_guard lock(mutex_);
        windows_[label];
    }
    // For a test whose windows only its own thread touches.
    FakeWindowState& state(const std::string& label) { return windows_.at(label); }
    // The window as it is now, while other threads may be changing it.
    FakeWindowState snapshot(const std::string& label) const
    {
        std::lock_guard lock(mutex_);
        return windows_.at(label);
    }
    void set_event_handler(WindowEventHandler handler) { handler_ = std::move(handler); }
    // Makes the next operation on any window fail with this text.
    void fail_next(std::string error)
    {
        std::lock_guard lock(mutex_);
        failure_ = std::move(error);
    }

    bool exists(std::string_view label) const override;
    Status create(const WindowDefinition& definition) override;
    Status destroy(std::string_view label) override;
    Status show(std::string_view label) override;
    Status hide(std::string_view label) override;
    Status unminimize(std::string_view label) override;
    Status focus(std::string_view label) override;
    Status minimize(std::string_view label) override;
    std::expected<bool, std::string> is_maximized(std::string_view label) const override;
    Status maximize(std::string_view label) override;
    Status unmaximize(std::string_view label) override;
    Status request_close(std::string_view label) override;
    Status set_geometry(std::string_view label, int x, int y, int width, int height) override;
    Status clear_background(std::string_view label) override;
    Status start_dragging(std::string_view label) override;

private:
    template <class Change>
    Status change(std::string_view label, Change&& apply);
    bool open(std::string_view label) const;

    mutable std::mutex mutex_;
    std::map<std::string, FakeWindowState, std::less<>> windows_;
    WindowEventHandler handler_;
    std::string failure_;
};

}  // namespace platform
