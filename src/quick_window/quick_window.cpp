/*
 * Moves one window between the prompt, voice and dictation layouts, and decides when its place is
 * saved, restored or computed afresh. layout_ steers nearly everything: only a visible prompt has
 * its place saved, so saving must come before a change of layout or a hide. The first entry into
 * the voice layout starts a watcher thread, which posts update_click_through to the main thread.
 * That step compares the cursor with the reported regions and switches mouse pass-through on or
 * off.
 */
#include "quick_window/quick_window.hpp"

#include <algorithm>
#include <chrono>
#include <cstdint>

#include "quick_window/geometry.hpp"
#include "quick_window/geometry_file.hpp"
#include "records/events.hpp"
#include "shell_windows/window_events.hpp"

namespace quick_window {
namespace {

using namespace std::chrono_literals;

// In the voice layout the cursor is sampled roughly 40 times a second; in the others the watcher
// wakes four times a second, unless notified sooner.
constexpr auto voice_poll = 24ms;
constexpr auto idle_wait = 250ms;

// A fitted size never exceeds its monitor, so it always fits the window system's int.
int window_size(std::uint32_t pixels) { return static_cast<int>(std::min<std::uint32_t>(pixels, INT32_MAX)); }

json::Value shown_payload() { return json::Value{{"passive", false}, {"mode", "prompt"}}; }

}  // namespace

QuickWindow::QuickWindow(command::AppHandle app, platform::WindowPlacement& placement, std::string identifier)
    : app_(app)
    , placement_(placement)
    , identifier_(std::move(identifier))
{
}

QuickWindow::~QuickWindow() { stop_click_through(); }

void QuickWindow::stop_click_through()
{
    {
        // The flag changes under the mutex the watcher holds while testing it, so the wake-up
        // cannot slip between its test and its sleep. Calling this again is harmless, because the
        // thread is no longer joinable after the join; the destructor relies on that.
        std::lock_guard lock(wake_mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (click_through_.joinable())
        click_through_.join();
}

void QuickWindow::show()
{
    if (!app_.windows->exists(label))
        return;
    // A failed query counts as hidden, so the window is placed again.
    bool visible = placement_.is_visible(label).value_or(false);
    // A visible prompt keeps its place; the other layouts' places are never kept.
    if (!visible || layout_ != Layout::prompt) {
        // Must run before layout_ becomes prompt below, because it looks at the old layout to
        // decide whether the least size needs restoring.
        leave_dictation_layout();
        if (!restore_saved_place())
            place_by_default();
    }
    layout_ = Layout::prompt;
    shell_windows::disable_window_effects(app_, label);
    (void)app_.windows->show(label);
    shell_windows::disable_window_effects(app_, label);
    (void)app_.windows->focus(label);
    app_.events->emit(std::string(records::event_names::quick_shown), shown_payload());
}

bool QuickWindow::restore_saved_place()
{
    auto path = quick_geometry_path(identifier_);
    if (!path)
        return false;
    auto saved = load_quick_window_geometry(*path);
    if (!saved)
        return false;
    // A failed listing becomes an empty one; monitor_for then finds nothing and show() uses the
    // default place. The same happens when the saved place lies on a monitor that is gone.
    auto monitors = placement_.monitors().value_or(std::vector<platform::Monitor>{});
    auto chosen = monitor_for(*saved, monitors);
    if (!chosen)
        return false;
    PixelRect pixels = to_pixels(fit_to_monitor(*saved, monitors[*chosen]));
    (void)placement_.set_outer_rect(label, pixels.x, pixels.y, window_size(pixels.width), window_size(pixels.height));
    (void)placement_.clear_region(label);
    return true;
}

std::optional<platform::Monitor> QuickWindow::monitor_of_window()
{
    auto monitor = placement_.current_monitor(label);
    return monitor ? monitor : placement_.primary_monitor();
}

void QuickWindow::place_by_default()
{
    auto monitor = monitor_of_window();
    if (!monitor)
        return;
    platform::Rect place = default_placement(*monitor);
    // The placement is in logical pixels, so the scale goes along with it, unlike the physical
    // rectangle restore_saved_place sets directly.
    shell_windows::place_window(app_, label, place.x, place.y, place.width, place.height, monitor->scale);
    (void)placement_.clear_region(label);
}

std::expected<void, std::string> QuickWindow::hide()
{
    if (app_.windows->exists(label)) {
        // Saved before hiding, since save_geometry ignores a window that is not visible.
        save_geometry();
        if (auto hidden = app_.windows->hide(label); !hidden)
            return hidden;
    }
    // Sent even when the window does not exist, but not when hiding it failed.
    app_.events->emit(std::string(records::event_names::quick_hidden), nullptr);
    return {};
}

void QuickWindow::toggle()
{
    if (!app_.windows->exists(label))
        return;
    bool visible = placement_.is_visible(label).value_or(false);
    auto focused = placement_.is_focused(label);
    // Only a window known to be both visible and focused is hidden; one that lies behind others is
    // brought forward instead.
    if (!focused || !visible || !*focused)
        show();
    else
        (void)hide();
}

void QuickWindow::save_geometry()
{
    if (layout_ != Layout::prompt)
        return;
    auto visible = placement_.is_visible(label);
    if (!visible || !*visible)
        return;
    auto rect = placement_.outer_rect(label);
    if (!rect)
        return;
    auto path = quick_geometry_path(identifier_);
    if (!path)
        return;
    write_quick_window_geometry(*path, {rect->x, rect->y, rect->width, rect->height});
}

void QuickWindow::set_hit_regions(std::vector<records::HitRect> regions)
{
    std::lock_guard lock(regions_mutex_);
    regions_ = std::move(regions);
}

void QuickWindow::enter_voice_layout()
{
    {
        // Changing the layout under wake_mutex_ keeps an idle watcher from missing the
        // notification and sleeping out its 250 ms.
        std::lock_guard lock(wake_mutex_);
        layout_ = Layout::voice;
    }
    wake_.notify_all();
    start_click_through();
}

void QuickWindow::show_for_voice()
{
    if (!app_.windows->exists(label))
        return;
    // The order matters: saving needs the layout to be prompt still, and restoring the least size
    // needs it to be dictation still, so both precede the switch to voice.
    save_geometry();
    leave_dictation_layout();
    enter_voice_layout();
    if (auto monitor = monitor_of_window()) {
        platform::Rect place = voice_placement(*monitor);
        shell_windows::place_window(app_, label, place.x, place.y, place.width, place.height, monitor->scale);
    }
    (void)placement_.clear_region(label);
    shell_windows::disable_window_effects(app_, label);
    (void)placement_.show_inactive(label);
    shell_windows::disable_window_effects(app_, label);
    (void)placement_.set_topmost(label);
    app_.events->emit(std::string(records::event_names::quick_shown),
                      json::Value{{"passive", true}, {"mode", "voice"}});
}

// The pill is smaller than the prompt may be: the prompt's least size holds only
// outside the dictation layout.
void QuickWindow::leave_dictation_layout()
{
    if (layout_ == Layout::dictation)
        (void)placement_.set_min_size(label, {min_side, min_side});
}

void QuickWindow::show_for_dictation(const Placer& place)
{
    if (!app_.windows->exists(label))
        return;
    bool visible = placement_.is_visible(label).value_or(false);
    if (visible && layout_ != Layout::dictation)
        return;
    // The least size drops to 1 × 1 before the resize, as the prompt's 180 a side would keep the
    // pill from shrinking.
    layout_ = Layout::dictation;
    (void)placement_.set_min_size(label, {1, 1});
    if (auto monitor = monitor_of_window()) {
        PixelRect pixels = to_pixels(place(*monitor));
        (void)placement_.set_outer_rect(label, pixels.x, pixels.y, window_size(pixels.width),
                                        window_size(pixels.height));
    }
    (void)placement_.clear_region(label);
    shell_windows::disable_window_effects(app_, label);
    (void)placement_.show_inactive(label);
    shell_windows::disable_window_effects(app_, label);
    (void)placement_.set_topmost(label);
    // Repeated calls while the pill is up move it without announcing it again.
    if (!visible)
        app_.events->emit(std::string(records::event_names::quick_shown),
                          json::Value{{"passive", true}, {"mode", "dictation"}});
}

void QuickWindow::hide_after_dictation()
{
    if (layout_ == Layout::dictation)
        (void)hide();
}

void QuickWindow::start_click_through()
{
    // The exchange lets one caller alone start the thread, even when several enter the voice
    // layout at once.
    if (click_through_started_.exchange(true))
        return;
    {
        std::lock_guard lock(wake_mutex_);
        if (stopping_)
            return;
    }
    click_through_ = std::thread([this] { run_click_through(); });
}

void QuickWindow::update_click_through()
{
    // Cleared before the early returns, or a step that ends early would block every later one.
    probe_pending_ = false;
    if (!app_.windows->exists(label))
        return;
    bool wanted = false;
    // Outside a visible voice layout wanted stays false, so this same step also turns pass-through
    // off after the layout ends.
    if (layout_ == Layout::voice && placement_.is_visible(label).value_or(false)) {
        std::vector<records::HitRect> regions;
        {
            std::lock_guard lock(regions_mutex_);
            regions = regions_;
        }
        auto cursor = placement_.cursor_position();
        auto window = placement_.outer_rect(label);
        bool over_region = true;  // unknown cursor or window: the window keeps the mouse
        if (cursor && window) {
            auto monitor = placement_.current_monitor(label);
            over_region = cursor_in_hit_regions(regions, *cursor, *window, monitor ? monitor->scale : 1.0);
        }
        wanted = !over_region;
    }
    // Spares the window system a call on each sample when nothing has changed.
    if (wanted == ignoring_cursor_)
        return;
    (void)placement_.set_ignore_cursor(label, wanted);
    ignoring_cursor_ = wanted;
}

// The watcher lives on its own thread but touches the window only through work posted
// to the main thread, at most one step in flight at a time.
void QuickWindow::run_click_through()
{
    std::unique_lock lock(wake_mutex_);
    while (!stopping_) {
        if (layout_ == Layout::voice) {
            // The wait releases the mutex, so enter_voice_layout and stop_click_through can take
            // it; only stopping cuts this wait short.
            wake_.wait_for(lock, voice_poll, [&] { return stopping_; });
            if (stopping_)
                break;
            if (!probe_pending_.exchange(true))
                app_.main_thread->post([this] { update_click_through(); });
            continue;
        }
        // Covers a voice layout left while the mouse was passing through: the posted step restores
        // input, and later rounds post nothing.
        if (ignoring_cursor_ && !probe_pending_.exchange(true))
            app_.main_thread->post([this] { update_click_through(); });
        wake_.wait_for(lock, idle_wait, [&] { return stopping_ || layout_ == Layout::voice; });
    }
}

}  // namespace quick_window
