#pragma once
// The focus shield: while a session runs at shield level and a blocked
// application comes to the front, its window is minimised and every monitor
// (up to eight) is covered by an overlay showing the shield page, kept on top
// until the user goes back to focus, is granted an exception, moves to an
// allowed application, or the session pauses or ends. The shield decides
// nothing itself: the monitor hands it the guard's decision for every sample.
//
// One lock guards the state, held for bookkeeping only: never across a window
// operation or an event.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "focus_guard/guard.hpp"
#include "focus_shield/shield_windows.hpp"
#include "platform/desktop/bridge.hpp"
#include "records/events.hpp"
#include "records/focus.hpp"

namespace focus_shield {

inline constexpr std::string_view shield_engaged_event = records::event_names::focus_shield_engaged;
inline constexpr std::string_view shield_released_event = records::event_names::focus_shield_released;
inline constexpr std::string_view overlay_label_prefix = "shield-";
inline constexpr std::size_t max_overlays = 8;

std::string overlay_label(std::size_t monitor_index);

class ShieldHandle {
public:
    ShieldHandle(std::shared_ptr<OverlayWindows> overlays, std::shared_ptr<BlockedWindows> blocked,
                 platform::EventSink& events,
                 std::chrono::milliseconds watchdog_period = std::chrono::milliseconds(700));
    ~ShieldHandle();
    ShieldHandle(const ShieldHandle&) = delete;
    ShieldHandle& operator=(const ShieldHandle&) = delete;

    // Acts on the guard's decision for one sample taken at `now` (epoch ms).
    void engage_shield(const focus_guard::ShieldDecision& decision, std::int64_t now);
    // Takes the shield down; what it learned of dismissed processes stays.
    void release_shield();
    // Takes it down and forgets everything, the overlay windows included.
    void disengage_shield();
    // The user went back to focus.
    void dismiss_shield(std::int64_t now);
    void arm_shield_overlay(std::string_view label);

    std::optional<records::ShieldEngagement> engagement() const;
    std::vector<std::string> unshieldable() const;

    // Ends the watchdog; nothing is kept on top any more. Idempotent.
    void stop();

private:
    struct GraceEntry {
        std::string process;
        std::int64_t until = 0;
    };
    struct State {
        std::optional<focus_guard::ShieldTarget> target;
        std::vector<std::string> overlay_labels;
        std::vector<std::string> unshieldable;
        std::vector<GraceEntry> grace;
        std::optional<records::ShieldEngagement> engagement;
        std::optional<DisplaceOutcome> displacement;
        std::uint64_t generation = 0;
        std::int64_t hold_until = 0;
    };

    void engage_target(const focus_guard::ShieldTarget& target, std::int64_t now);
    bool is_left_alone(const std::string& process, std::int64_t now);
    std::vector<std::string> create_overlays();
    std::optional<std::string> pick_card_overlay(const std::vector<std::string>& labels,
                                                 const focus_guard::ShieldTarget& target);
    void show_overlays(const std::vector<std::string>& labels, const std::optional<std::string>& card);
    void reassert_overlays(const std::vector<std::string>& labels);
    void hide_overlays(const std::vector<std::string>& labels);
    void destroy_overlays();
    void watch(std::stop_token stop);

    std::shared_ptr<OverlayWindows> overlays_;
    std::shared_ptr<BlockedWindows> blocked_;
    platform::EventSink& events_;
    std::chrono::milliseconds watchdog_period_;

    mutable std::mutex mutex_;
    State state_;
    // The engagement the watchdog keeps on top, by generation.
    std::optional<std::uint64_t> watched_;
    std::condition_variable_any watch_changed_;
    std::jthread watchdog_;
};

}  // namespace focus_shield
