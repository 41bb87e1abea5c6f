#pragma once
// The shield's overlay windows as the window shell builds them: full-screen web
// views of the shield page, hidden until shown, letting clicks through until
// their page arms them.
#include <memory>

#include "command/app_handle.hpp"
#include "focus_shield/shield_windows.hpp"
#include "main_thread_calls/main_thread_calls.hpp"
#include "platform/window_placement/window_placement.hpp"

namespace focus_mode {

using main_thread_calls::MainThreadCalls;

platform::WindowDefinition shield_overlay_definition(std::string_view label);

class ShellOverlays final : public focus_shield::OverlayWindows {
public:
    ShellOverlays(const command::AppHandle& app, std::shared_ptr<platform::WindowPlacement> placement,
                  std::shared_ptr<MainThreadCalls> calls);

    std::optional<std::vector<focus_shield::MonitorRect>> monitors() override;
    bool exists(std::string_view label) override;
    bool build(std::string_view label) override;
    void place(std::string_view label, const focus_shield::MonitorRect& rect) override;
    void show_on_top(std::string_view label) override;
    void focus(std::string_view label) override;
    void set_ignore_mouse(std::string_view label, bool ignore) override;
    void hide(std::string_view label) override;
    void destroy(std::string_view label) override;

private:
    // Runs on the main thread and waits; false when it did not run.
    bool on_main(std::function<void()> work);

    command::AppHandle app_;
    std::shared_ptr<platform::WindowPlacement> placement_;
    std::shared_ptr<MainThreadCalls> calls_;
};

}  // namespace focus_mode
