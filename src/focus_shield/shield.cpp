#include "focus_shield/shield.hpp"

#include <pthread.h>

#include <algorithm>

#include "json/write.hpp"

namespace focus_shield {
namespace {

// A shield stays up this long before an allowed sample may take it down, so
// that a blocked window flickering behind its overlay does not drop it at once.
constexpr std::int64_t hold_ms = 6000;
// A dismissed application is left alone this long.
constexpr std::int64_t grace_ms = 8000;

bool contains(const MonitorRect& monitor, int x, int y)
{
    return x >= monitor.x && x < monitor.x + monitor.width && y >= monitor.y && y < monitor.y + monitor.height;
}

}  // namespace

std::string overlay_label(std::size_t monitor_index)
{
    return std::string(overlay_label_prefix) + std::to_string(monitor_index);
}

ShieldHandle::ShieldHandle(std::shared_ptr<OverlayWindows> overlays, std::shared_ptr<BlockedWindows> blocked,
                           platform::EventSink& events, std::chrono::milliseconds watchdog_period)
    : overlays_(std::move(overlays))
    , blocked_(std::move(blocked))
    , events_(events)
    , watchdog_period_(watchdog_period)
    , watchdog_([this](std::stop_token stop) { watch(stop); })
{
}

ShieldHandle::~ShieldHandle() { stop(); }

void ShieldHandle::stop()
{
    if (!watchdog_.joinable())
        return;
    watchdog_.request_stop();
    watchdog_.join();
}

void ShieldHandle::engage_shield(const focus_guard::ShieldDecision& decision, std::int64_t now)
{
    if (std::holds_alternative<focus_guard::ShieldKeep>(decision))
        return;
    if (const auto* target = std::get_if<focus_guard::ShieldTarget>(&decision)) {
        engage_target(*target, now);
        return;
    }
    {
        std::scoped_lock lock(mutex_);
        if (now < state_.hold_until)
            return;
    }
    release_shield();
}

bool ShieldHandle::is_left_alone(const std::string& process, std::int64_t now)
{
    std::erase_if(state_.grace, [&](const GraceEntry& entry) { return entry.until <= now; });
    return std::ranges::any_of(state_.grace, [&](const GraceEntry& entry) { return entry.process == process; }) ||
           std::ranges::find(state_.unshieldable, process) != state_.unshieldable.end();
}

void ShieldHandle::engage_target(const focus_guard::ShieldTarget& target, std::int64_t now)
{
    bool same_target = false;
    {
        std::scoped_lock lock(mutex_);
        if (is_left_alone(target.process, now))
            return;
        same_target = state_.target && state_.target->process == target.process;
    }
    // While the blocked application keeps coming back, every sample pushes it aside again.
    DisplaceOutcome outcome =
        target.window ? blocked_->displace(*target.window, target.processId) : DisplaceOutcome::not_applicable;
    {
        std::scoped_lock lock(mutex_);
        state_.displacement = outcome;
    }
    if (same_target)
        return;

    std::vector<std::string> labels = create_overlays();
    std::optional<std::string> card = pick_card_overlay(labels, target);
    std::uint64_t generation = 0;
    {
        std::scoped_lock lock(mutex_);
        generation = ++state_.generation;
        state_.overlay_labels = labels;
        state_.target = target;
        state_.hold_until = now + hold_ms;
    }
    bool unshieldable = outcome == DisplaceOutcome::access_denied ||
                        (target.processId && blocked_->elevation(*target.processId) == Elevation::elevated);
    records::ShieldEngagement engagement{.process = target.process,
                                         .label = target.label,
                                         .sessionLabel = target.sessionLabel,
                                         .signals = target.signals,
                                         .unshieldable = unshieldable,
                                         .cardWindow = card,
                                         .engagedAt = now};
    {
        std::scoped_lock lock(mutex_);
        state_.engagement = engagement;
    }
    show_overlays(labels, card);
    events_.emit(std::string(shield_engaged_event), json::Text{json::write_text(engagement)});
    {
        std::scoped_lock lock(mutex_);
        watched_ = generation;
    }
    watch_changed_.notify_all();
}

void ShieldHandle::release_shield()
{
    std::vector<std::string> labels;
    {
        std::scoped_lock lock(mutex_);
        if (!state_.target)
            return;
        state_.target.reset();
        state_.engagement.reset();
        state_.displacement.reset();
        state_.hold_until = 0;
        labels = state_.overlay_labels;
    }
    hide_overlays(labels);
    events_.emit(std::string(shield_released_event), nullptr);
}

void ShieldHandle::disengage_shield()
{
    release_shield();
    {
        std::scoped_lock lock(mutex_);
        ++state_.generation;
        state_.overlay_labels.clear();
        state_.unshieldable.clear();
        state_.grace.clear();
        state_.displacement.reset();
        state_.engagement.reset();
        state_.hold_until = 0;
    }
    destroy_overlays();
}

void ShieldHandle::dismiss_shield(std::int64_t now)
{
    {
        std::scoped_lock lock(mutex_);
        if (!state_.target)
            return;
        std::string process = state_.target->process;
        // A window the system would not let us minimise is not fought over again.
        if (state_.displacement == DisplaceOutcome::access_denied &&
            std::ranges::find(state_.unshieldable, process) == state_.unshieldable.end())
            state_.unshieldable.push_back(process);
        std::erase_if(state_.grace,
                      [&](const GraceEntry& entry) { return entry.process == process || entry.until <= now; });
        state_.grace.push_back({process, now + grace_ms});
    }
    release_shield();
}

void ShieldHandle::arm_shield_overlay(std::string_view label)
{
    if (overlays_->exists(label))
        overlays_->set_ignore_mouse(label, false);
}

std::optional<records::ShieldEngagement> ShieldHandle::engagement() const
{
    std::scoped_lock lock(mutex_);
    return state_.engagement;
}

std::vector<std::string> ShieldHandle::unshieldable() const
{
    std::scoped_lock lock(mutex_);
    return state_.unshieldable;
}

std::vector<std::string> ShieldHandle::create_overlays()
{
    auto monitors = overlays_->monitors();
    if (!monitors || monitors->empty())
        return {};
    std::size_t covered = std::min(monitors->size(), max_overlays);
    std::vector<std::string> labels;
    for (std::size_t i = 0; i < covered; ++i) {
        std::string label = overlay_label(i);
        if (!overlays_->exists(label) && !overlays_->build(label))
            continue;
        MonitorRect rect = (*monitors)[i];
        rect.width = std::max(rect.width, 1);
        rect.height = std::max(rect.height, 1);
        overlays_->place(label, rect);
        labels.push_back(std::move(label));
    }
    // Overlays left from a larger set of monitors go.
    for (std::size_t i = covered; i < max_overlays; ++i)
        if (std::string label = overlay_label(i); overlays_->exists(label))
            overlays_->destroy(label);
    return labels;
}

std::optional<std::string> ShieldHandle::pick_card_overlay(const std::vector<std::string>& labels,
                                                           const focus_guard::ShieldTarget& target)
{
    std::optional<std::string> first = labels.empty() ? std::nullopt : std::optional(labels.front());
    std::optional<platform::ScreenRect> window = target.window ? blocked_->rect(*target.window) : std::nullopt;
    if (!window)
        return first;
    int x = window->x + window->width / 2;
    int y = window->y + window->height / 2;
    auto monitors = overlays_->monitors();
    if (!monitors)
        return std::nullopt;
    for (std::size_t i = 0; i < monitors->size(); ++i)
        if (contains((*monitors)[i], x, y))
            return i < labels.size() ? std::optional(labels[i]) : first;
    return std::nullopt;
}

void ShieldHandle::show_overlays(const std::vector<std::string>& labels, const std::optional<std::string>& card)
{
    for (const auto& label : labels) {
        if (!overlays_->exists(label))
            continue;
        overlays_->show_on_top(label);
        if (label == card)
            overlays_->focus(label);
    }
}

void ShieldHandle::reassert_overlays(const std::vector<std::string>& labels)
{
    for (const auto& label : labels)
        if (overlays_->exists(label))
            overlays_->show_on_top(label);
}

void ShieldHandle::hide_overlays(const std::vector<std::string>& labels)
{
    for (const auto& label : labels) {
        if (!overlays_->exists(label))
            continue;
        overlays_->set_ignore_mouse(label, true);
        overlays_->hide(label);
    }
}

void ShieldHandle::destroy_overlays()
{
    for (std::size_t i = 0; i < max_overlays; ++i)
        if (std::string label = overlay_label(i); overlays_->exists(label))
            overlays_->destroy(label);
}

// Keeps the current engagement's overlays on top; once the shield is released it
// hides them and rests until the next engagement. A reset or a newer engagement
// takes the overlays out of its hands without a window being touched.
void ShieldHandle::watch(std::stop_token stop)
{
    pthread_setname_np(pthread_self(), "focus-shield");
    std::unique_lock lock(mutex_);
    while (!stop.stop_requested()) {
        if (!watched_) {
            watch_changed_.wait(lock, stop, [&] { return watched_.has_value(); });
            continue;
        }
        std::uint64_t generation = *watched_;
        if (watch_changed_.wait_for(lock, stop, watchdog_period_, [&] { return watched_ != generation; }))
            continue;  // a newer engagement starts its own round
        if (stop.stop_requested())
            break;
        std::vector<std::string> labels = state_.overlay_labels;
        bool current = state_.generation == generation;
        bool engaged = current && state_.target.has_value();
        if (!engaged)
            watched_.reset();
        lock.unlock();
        if (engaged)
            reassert_overlays(labels);
        else if (current)
            hide_overlays(labels);
        lock.lock();
    }
}

}  // namespace focus_shield
