// The shield page's commands in every overlay, and the focus page's preflight
// scan. An overlay is known by the web view that calls, never by an argument:
// no page can arm a window other than its own.
#include <unistd.h>

#include "focus_commands/command_lists.hpp"
#include "focus_commands/preflight.hpp"
#include "focus_guard/guard.hpp"
#include "focus_shield/shield.hpp"
#include "platform/desktop_input/foreground.hpp"
#include "json/write.hpp"

namespace focus_commands {
namespace {

using command::AppHandle;
using command::CallingWindow;
using command::State;
using command::TextResult;
using Guard = State<focus_guard::FocusGuard>;
using Shield = State<focus_shield::ShieldHandle>;

const json::Text null_reply{"null"};

TextResult written(const auto& record) { return json::Text{json::write_text(record)}; }

TextResult focus_shield_ready(CallingWindow caller, Shield shield)
{
    if (!caller.label.starts_with(focus_shield::overlay_label_prefix))
        return std::unexpected("only a shield overlay can arm itself");
    if (!shield->engagement())
        return std::unexpected("no shield engagement is active");
    shield->arm_shield_overlay(caller.label);
    return null_reply;
}

TextResult focus_shield_engagement(Shield shield)
{
    auto engagement = shield->engagement();
    return engagement ? written(*engagement) : null_reply;
}

TextResult focus_shield_unshieldable(Shield shield) { return written(shield->unshieldable()); }

TextResult focus_shield_preflight(const AppHandle& app)
{
    auto windows = app.state ? app.state->find<platform::ForegroundWindows>() : nullptr;
    if (!windows)
        return json::Text{"[]"};
    return written(shield_preflight(*windows, static_cast<std::uint32_t>(::getpid())));
}

TextResult focus_shield_grant(const AppHandle& app, Guard guard, Shield shield,
                              records::FocusShieldGrantRequest request)
{
    auto granted = guard->grant_exception(request, now_ms());
    if (!granted)
        return std::unexpected("No active focus session to grant into.");
    // The overlays go before the state says why, so the page sees the release first.
    shield->release_shield();
    emit_focus_state(app, granted->state);
    return written(granted->state);
}

TextResult focus_shield_dismiss(Shield shield)
{
    shield->dismiss_shield(now_ms());
    return null_reply;
}

}  // namespace

std::vector<command::CommandEntry> shield_commands()
{
    using command::Execution;
    return {
        command::entry("focus_shield_ready", Execution::sync, &focus_shield_ready),
        command::entry("focus_shield_engagement", Execution::sync, &focus_shield_engagement),
        command::entry("focus_shield_unshieldable", Execution::sync, &focus_shield_unshieldable),
        command::entry("focus_shield_preflight", Execution::sync, &focus_shield_preflight),
        command::entry("focus_shield_grant", Execution::sync, &focus_shield_grant, "request"),
        command::entry("focus_shield_dismiss", Execution::sync, &focus_shield_dismiss),
    };
}

}  // namespace focus_commands
