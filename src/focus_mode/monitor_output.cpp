#include "focus_mode/monitor_output.hpp"

#include "focus_activity/activity_store.hpp"
#include "focus_store/focus_store.hpp"
#include "local_store/context.hpp"
#include "local_store/user_store.hpp"
#include "notification_window/notification_window.hpp"

namespace focus_mode {
namespace {

constexpr std::int64_t activity_store_every_ms = 30000;

}  // namespace

ProgramMonitorOutput::ProgramMonitorOutput(const command::AppHandle& app,
                                           std::shared_ptr<focus_shield::ShieldHandle> shield,
                                           std::shared_ptr<focus_activity::ActivityAggregator> activity,
                                           std::shared_ptr<focus_guard::FocusGuard> guard, focus_activity::Clock now)
    : app_(app)
    , shield_(std::move(shield))
    , activity_(std::move(activity))
    , guard_(std::move(guard))
    , now_(std::move(now))
{
}

void ProgramMonitorOutput::engage_shield(const focus_guard::ShieldDecision& decision, std::int64_t observed_at)
{
    shield_->engage_shield(decision, observed_at);
}

// A store that fails is tried again with the then-current day 30 s later.
void ProgramMonitorOutput::record_activity(const focus_guard::ForegroundSample& sample,
                                           const records::FocusGuardSettings& settings)
{
    activity_->record_foreground_sample(sample, settings);
    std::int64_t now = now_();
    if (now - last_activity_store_ < activity_store_every_ms)
        return;
    last_activity_store_ = now;
    auto context = app_.state->find<local_store::StoreContext>();
    auto store = local_store::UserStore::open(*context);
    if (store)
        (void)focus_activity::store_live_day(*activity_, *store);
}

void ProgramMonitorOutput::show_notification_window()
{
    if (auto window = app_.state->find<notification_window::NotificationWindow>())
        window->show_from_any_thread();
}

// A nudge whose history line could not be stored is still shown. It is filed
// only while its session runs for the user whose store is open: a change of
// user is counted before the new user's id is written, and ends the session
// once written (see focus_mode.cpp), so a nudge of the user before is filed
// nowhere, even in between. The store is opened first and the owner checked
// after.
void ProgramMonitorOutput::append_history(const records::FocusHistoryEntry& entry)
{
    auto context = app_.state->find<local_store::StoreContext>();
    auto store = local_store::UserStore::open(*context);
    if (!store || !guard_->runs_session_of_current_user(entry.sessionStartedAt))
        return;
    (void)focus_store::append_focus_history(*store, focus_store::program_focus_files(context->data_folder), entry);
}

void ProgramMonitorOutput::emit(std::string_view event, std::string payload)
{
    app_.events->emit(std::string(event), json::Text{std::move(payload)});
}

}  // namespace focus_mode
