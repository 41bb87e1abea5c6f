#pragma once
// Where the focus monitor's findings go in the running program: the shield, the
// activity aggregator (its live day stored at most every 30 s), the
// notification window, the nudge history and the windows' events.
//
// The live day and the nudges belong to the user they were counted for: the
// aggregator is held for the store's user before anything is stored (a
// change of user reloads it with the new user's own record of today), and a
// nudge of the user before is filed nowhere.
#include <atomic>
#include <cstdint>
#include <memory>

#include "command/app_handle.hpp"
#include "focus_activity/aggregator.hpp"
#include "focus_guard/guard.hpp"
#include "focus_monitor/monitor.hpp"
#include "focus_shield/shield.hpp"

namespace focus_mode {

class ProgramMonitorOutput final : public focus_monitor::MonitorOutput {
public:
    ProgramMonitorOutput(const command::AppHandle& app, std::shared_ptr<focus_shield::ShieldHandle> shield,
                         std::shared_ptr<focus_activity::ActivityAggregator> activity,
                         std::shared_ptr<focus_guard::FocusGuard> guard, focus_activity::Clock now);

    void engage_shield(const focus_guard::ShieldDecision& decision, std::int64_t observed_at) override;
    void record_activity(const focus_guard::ForegroundSample& sample,
                         const records::FocusGuardSettings& settings) override;
    void show_notification_window() override;
    void append_history(const records::FocusHistoryEntry& entry) override;
    void emit(std::string_view event, std::string payload) override;

private:
    command::AppHandle app_;
    std::shared_ptr<focus_shield::ShieldHandle> shield_;
    std::shared_ptr<focus_activity::ActivityAggregator> activity_;
    std::shared_ptr<focus_guard::FocusGuard> guard_;
    focus_activity::Clock now_;
    std::int64_t last_activity_store_ = 0;  // the monitor's thread only
};

}  // namespace focus_mode
