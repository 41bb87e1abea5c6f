// Starting, pausing, resuming and ending focus sessions, answering nudges, and
// the guard's settings and nudge history. Each body is one guard operation with
// the shield and window steps that go with it; every state change is told to
// every window.
#include "focus_commands/command_lists.hpp"
#include "focus_guard/guard.hpp"
#include "focus_shield/shield.hpp"
#include "focus_store/focus_store.hpp"
#include "local_store/context.hpp"
#include "local_store/user_store.hpp"
#include "quick_window/quick_window.hpp"
#include "result/try.hpp"
#include "json/write.hpp"

namespace focus_commands {
namespace {

using command::AppHandle;
using command::State;
using command::TextResult;
using Guard = State<focus_guard::FocusGuard>;
using Shield = State<focus_shield::ShieldHandle>;
using Context = State<local_store::StoreContext>;

TextResult written(const auto& record) { return json::Text{json::write_text(record)}; }

// The usual end of a command that changes the session: the same state goes to every window as an
// event and to the caller as the reply, so the two cannot differ.
TextResult told(const AppHandle& app, const records::FocusState& state)
{
    emit_focus_state(app, state);
    return written(state);
}

void hide_quick_window(const AppHandle& app)
{
    // Does nothing when there is no managed state or no quick window in it. A failed hide is
    // ignored, because the session change it accompanies has already happened.
    if (auto quick = app.state ? app.state->find<quick_window::QuickWindow>() : nullptr)
        (void)quick->hide();
}

focus_store::FocusFiles focus_files(const local_store::StoreContext& context)
{
    return focus_store::program_focus_files(context.data_folder);
}

TextResult focus_start_session(const AppHandle& app, Guard guard, Shield shield,
                               records::FocusSessionStartRequest request)
{
    // Any shield left from an earlier session comes down before the new session replaces the
    // guard's state.
    shield->disengage_shield();
    // start_session takes the default as an argument, and uses it only when the request names no
    // duration. The guard then clamps either one to 15 to 240 minutes.
    std::uint64_t default_minutes = guard->read_focus_guard_settings().defaultSessionMinutes;
    return told(app, guard->start_session(default_minutes, request, now_ms()));
}

TextResult focus_pause_session(const AppHandle& app, Guard guard, Shield shield)
{
    // The guard pauses before the shield is released: from then on decide_shield answers
    // ShieldClear, so a later sample gives no new target while the session is paused.
    records::FocusState state = guard->pause_session(records::PauseReason::manual, now_ms());
    shield->release_shield();
    return told(app, state);
}

TextResult focus_resume_session(const AppHandle& app, Guard guard)
{
    // With nothing paused the guard returns its state unchanged, and that state is still sent to
    // the windows.
    return told(app, guard->resume_session(now_ms()));
}

TextResult focus_end_session(const AppHandle& app, Guard guard, Shield shield)
{
    // The session ends first for the same reason as in focus_pause_session: an inactive session
    // yields no shield targets. Here the shield is disengaged, not just released, and a nudge
    // window still open goes too.
    records::FocusState state = guard->end_session();
    shield->disengage_shield();
    hide_quick_window(app);
    return told(app, state);
}

TextResult focus_get_state(Guard guard) { return written(guard->snapshot_focus_state()); }

TextResult focus_acknowledge_nudge(const AppHandle& app, Guard guard, records::FocusNudgeAcknowledgeRequest request)
{
    // The window is hidden whatever the answer was, and also when no session is active and the
    // guard ignored the answer.
    records::FocusState state = guard->acknowledge_nudge(request, now_ms());
    hide_quick_window(app);
    return told(app, state);
}

TextResult focus_get_settings(Guard guard) { return written(guard->read_focus_guard_settings()); }

// The guard keeps the new settings even when they could not be stored.
TextResult focus_save_settings(const AppHandle& app, Guard guard, Context context, records::FocusGuardSettings settings)
{
    // `applied` is the clamped form of what was sent. It is what gets stored and returned, so the
    // page shows the values that are really in force.
    records::FocusGuardSettings applied = guard->replace_settings(settings, now_ms());
    auto store = TRY(local_store::UserStore::open(*context));
    TRY(focus_store::save_focus_guard_settings(store, focus_files(*context), applied));
    emit_focus_state(app, guard->snapshot_focus_state());
    return written(applied);
}

TextResult focus_list_history(Context context, std::optional<std::uint64_t> limit)
{
    auto store = TRY(local_store::UserStore::open(*context));
    // Only an absent limit takes the default; a limit of 0 is passed on as 0.
    std::size_t count = limit ? static_cast<std::size_t>(*limit) : focus_store::default_history_limit;
    return written(TRY(focus_store::list_focus_history(store, focus_files(*context), count)));
}

}  // namespace

std::vector<command::CommandEntry> session_commands()
{
    using command::Execution;
    return {
        command::entry("focus_start_session", Execution::sync, &focus_start_session, "request"),
        command::entry("focus_pause_session", Execution::sync, &focus_pause_session),
        command::entry("focus_resume_session", Execution::sync, &focus_resume_session),
        command::entry("focus_end_session", Execution::sync, &focus_end_session),
        command::entry("focus_get_state", Execution::sync, &focus_get_state),
        command::entry("focus_acknowledge_nudge", Execution::sync, &focus_acknowledge_nudge, "request"),
        command::entry("focus_get_settings", Execution::sync, &focus_get_settings),
        command::entry("focus_save_settings", Execution::sync, &focus_save_settings, "settings"),
        command::entry("focus_list_history", Execution::sync, &focus_list_history, "limit"),
    };
}

}  // namespace focus_commands
