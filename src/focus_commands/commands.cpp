/*
 * Joins the session and shield commands into one table and holds the clock and the state event
 * that both halves use.
 */
#include "focus_commands/commands.hpp"

#include <algorithm>

#include "clock/now_millis.hpp"
#include "focus_commands/command_lists.hpp"
#include "focus_monitor/monitor.hpp"
#include "json/write.hpp"

namespace focus_commands {

std::int64_t now_ms() { return std::max<std::int64_t>(clock_time::now_millis(), 0); }

void emit_focus_state(const command::AppHandle& app, const records::FocusState& state)
{
    // Without an event channel the state is simply not announced; the command still succeeds.
    if (app.events)
        app.events->emit(std::string(focus_monitor::focus_state_changed_event), json::Text{json::write_text(state)});
}

std::vector<command::CommandEntry> commands()
{
    auto all = session_commands();
    std::ranges::move(shield_commands(), std::back_inserter(all));
    return all;
}

}  // namespace focus_commands
