#include "focus_mode/shell_overlays.hpp"

#include <cmath>

#include "shell_windows/window_events.hpp"

namespace focus_mode {

platform::WindowDefinition shield_overlay_definition(std::string_view label)
{
    platform::WindowDefinition overlay;
    overlay.label = std::string(label);
    overlay.path = "index.html#/shield";
    overlay.title = "Zintra \u2014 Focus shield";
    overlay.size = {800, 600};  // placed over its monitor before it is shown
    overlay.transparent = true;
    overlay.always_on_top = true;
    overlay.in_taskbar = false;
    // Left resizable: GTK pins a fixed-size window to its first size, and the
    // overlay takes its monitor's. Without decorations the user cannot resize it.
    overlay.resizable = true;
    return overlay;
}

ShellOverlays::ShellOverlays(const command::AppHandle& app, std::shared_ptr<platform::WindowPlacement> placement,
                             std::shared_ptr<MainThreadCalls> calls)
    : app_(app)
    , placement_(std::move(placement))
    , calls_(std::move(calls))
{
}

bool ShellOverlays::on_main(std::function<void()> work)
{
    return calls_
        ->ask<bool>([work = std::move(work)] {
            work();
            return true;
        })
        .has_value();
}

std::optional<std::vector<focus_shield::MonitorRect>> ShellOverlays::monitors()
{
    auto listed = calls_->ask<std::optional<std::vector<focus_shield::MonitorRect>>>(
        [placement = placement_]() -> std::optional<std::vector<focus_shield::MonitorRect>> {
            auto monitors = placement->monitors();
            if (!monitors)
                return std::nullopt;
            std::vector<focus_shield::MonitorRect> rects;
            for (const auto& monitor : *monitors) {
                const auto& bounds = monitor.bounds;
                rects.push_back({static_cast<int>(std::lround(bounds.x)), static_cast<int>(std::lround(bounds.y)),
                                 static_cast<int>(std::lround(bounds.width)),
                                 static_cast<int>(std::lround(bounds.height))});
            }
            return rects;
        });
    return listed ? *listed : std::nullopt;
}

bool ShellOverlays::exists(std::string_view label)
{
    return calls_->ask<bool>([windows = app_.windows, label = std::string(label)] { return windows->exists(label); })
        .value_or(false);
}

bool ShellOverlays::build(std::string_view label)
{
    auto built = calls_->ask<bool>([app = app_, placement = placement_, label = std::string(label)] {
        if (!app.windows->create(shield_overlay_definition(label)))
            return false;
        (void)placement->set_ignore_cursor(label, true);
        shell_windows::disable_webview_browser_keys(app, label);
        return true;
    });
    return built.value_or(false);
}

void ShellOverlays::place(std::string_view label, const focus_shield::MonitorRect& rect)
{
    on_main([placement = placement_, label = std::string(label), rect] {
        (void)placement->set_outer_rect(label, rect.x, rect.y, rect.width, rect.height);
    });
}

void ShellOverlays::show_on_top(std::string_view label)
{
    on_main([placement = placement_, label = std::string(label)] {
        if (placement->is_visible(label).value_or(false) == false)
            (void)placement->show_inactive(label);
        (void)placement->set_topmost(label);
    });
}

void ShellOverlays::focus(std::string_view label)
{
    on_main([windows = app_.windows, label = std::string(label)] { (void)windows->focus(label); });
}

void ShellOverlays::set_ignore_mouse(std::string_view label, bool ignore)
{
    on_main([placement = placement_, label = std::string(label), ignore] {
        (void)placement->set_ignore_cursor(label, ignore);
    });
}

void ShellOverlays::hide(std::string_view label)
{
    on_main([windows = app_.windows, label = std::string(label)] { (void)windows->hide(label); });
}

void ShellOverlays::destroy(std::string_view label)
{
    calls_->run_later([windows = app_.windows, label = std::string(label)] { (void)windows->destroy(label); });
}

}  // namespace focus_mode
