#include "focus_mode/focus_mode.hpp"

#include <unistd.h>

#include "backend_auth/backend.hpp"
#include "clock/now_millis.hpp"
#include "focus_activity/activity_store.hpp"
#include "focus_guard/guard.hpp"
#include "focus_mode/desktop_blocked_windows.hpp"
#include "focus_mode/monitor_output.hpp"
#include "focus_mode/shell_overlays.hpp"
#include "focus_monitor/monitor.hpp"
#include "focus_monitor/watcher.hpp"
#include "focus_shield/shield.hpp"
#include "focus_store/focus_store.hpp"
#include "local_store/context.hpp"
#include "local_store/user_store.hpp"
#include "main_thread_calls/main_thread_calls.hpp"
#include "platform/desktop_input/foreground.hpp"
#include "result/try.hpp"
#include "json/write.hpp"

namespace focus_mode {
namespace {

using namespace std::chrono_literals;

// Window work for the shield waits this long for the main thread at most.
constexpr auto main_thread_time_out = 2s;
// How often the watcher looks at the active window between the monitor's polls.
constexpr auto watcher_check_every = 250ms;

std::int64_t now_ms() { return std::max<std::int64_t>(clock_time::now_millis(), 0); }

// The guard's settings of the user signed in now; the defaults when their
// store cannot be read, rather than somebody else's.
records::FocusGuardSettings settings_of_signed_in_user(const local_store::StoreContext& context)
{
    auto store = local_store::UserStore::open(context);
    auto settings =
        store ? focus_store::load_focus_guard_settings(*store, focus_store::program_focus_files(context.data_folder))
              : std::unexpected(store.error());
    return settings.value_or(records::FocusGuardSettings{});
}

// A focus session is its user's: a sign-out or a sign-in as somebody else ends
// it, with the shield down, and tells the windows; the guard then takes the
// settings of the user signed in from now on. The change runs under the
// session lock, once the new user is stored, so the shield's window work is
// only posted.
void follow_user_changes(const command::AppHandle& app, const std::shared_ptr<focus_guard::FocusGuard>& guard,
                         const std::shared_ptr<focus_shield::ShieldHandle>& shield,
                         const std::shared_ptr<MainThreadCalls>& calls)
{
    auto backend = app.state->find<backend_auth::Backend>();
    if (!backend)
        return;
    backend->user_caches().add(
        [app, guard = std::weak_ptr(guard), shield = std::weak_ptr(shield), calls = std::weak_ptr(calls)] {
            auto running = guard.lock();
            if (!running)
                return;
            if (running->snapshot_focus_state().active) {
                running->end_session();
                if (auto main = calls.lock())
                    main->run_later([shield] {
                        if (auto alive = shield.lock())
                            alive->disengage_shield();
                    });
            }
            if (auto context = app.state->find<local_store::StoreContext>())
                running->replace_settings(settings_of_signed_in_user(*context), now_ms());
            app.events->emit(std::string(focus_monitor::focus_state_changed_event),
                             json::Text{json::write_text(running->snapshot_focus_state())});
        });
}

// Whose a focus session is: the count of user changes when it started.
focus_guard::SessionOwner session_owner(const command::AppHandle& app)
{
    auto backend = app.state->find<backend_auth::Backend>();
    if (!backend)
        return {};
    return [backend = std::weak_ptr(backend)]() -> std::uint64_t {
        auto alive = backend.lock();
        return alive ? alive->user_caches().generation() : 0;
    };
}

}  // namespace

struct FocusMode::Parts {
    std::shared_ptr<MainThreadCalls> calls;
    std::shared_ptr<focus_guard::FocusGuard> guard;
    std::shared_ptr<focus_activity::ActivityAggregator> activity;
    std::shared_ptr<focus_shield::ShieldHandle> shield;
    std::shared_ptr<focus_monitor::WatcherChannel> channel;
    std::unique_ptr<focus_monitor::ForegroundWatcher> watcher;
    std::unique_ptr<focus_monitor::FocusMonitor> monitor;
};

FocusMode::FocusMode(const command::AppHandle& app)
    : app_(app)
{
}

FocusMode::~FocusMode() { stop(); }

std::expected<void, std::string> FocusMode::prepare()
{
    auto parts = std::make_unique<Parts>();
    auto context = app_.state->find<local_store::StoreContext>();
    auto store = TRY(local_store::UserStore::open(*context));
    auto settings =
        TRY(focus_store::load_focus_guard_settings(store, focus_store::program_focus_files(context->data_folder)));
    parts->guard = std::make_shared<focus_guard::FocusGuard>(settings, static_cast<std::uint32_t>(::getpid()),
                                                             session_owner(app_));
    parts->activity = TRY(focus_activity::load_focus_activity(store, now_ms));

    parts->calls = std::make_shared<MainThreadCalls>(*app_.main_thread, main_thread_time_out);
    auto overlays = std::make_shared<ShellOverlays>(app_, app_.state->find<platform::WindowPlacement>(), parts->calls);
    auto blocked = std::make_shared<DesktopBlockedWindows>(app_.state->find<platform::ForegroundWindows>());
    parts->shield = std::make_shared<focus_shield::ShieldHandle>(overlays, blocked, *app_.events);

    app_.state->manage(parts->guard);
    app_.state->manage(parts->activity);
    app_.state->manage(parts->shield);
    follow_user_changes(app_, parts->guard, parts->shield, parts->calls);
    parts_ = std::move(parts);
    return {};
}

void FocusMode::start()
{
    auto windows = app_.state->find<platform::ForegroundWindows>();
    if (!parts_ || !windows || parts_->monitor)
        return;
    auto own_pid = static_cast<std::uint32_t>(::getpid());
    parts_->channel = std::make_shared<focus_monitor::WatcherChannel>();
    parts_->watcher =
        std::make_unique<focus_monitor::ForegroundWatcher>(windows, parts_->channel, own_pid, watcher_check_every);
    auto output = std::make_shared<ProgramMonitorOutput>(app_, parts_->shield, parts_->activity, parts_->guard, now_ms);
    parts_->monitor = std::make_unique<focus_monitor::FocusMonitor>(
        parts_->guard, focus_monitor::ForegroundSampler(windows), parts_->channel, output, now_ms);
    parts_->monitor->start();
}

void FocusMode::dismiss_shield()
{
    if (parts_)
        parts_->shield->dismiss_shield(now_ms());
}

void FocusMode::stop()
{
    if (!parts_)
        return;
    // The main thread answers no more: nothing may wait on it from here on.
    parts_->calls->close();
    if (parts_->monitor)
        parts_->monitor->stop();
    if (parts_->watcher)
        parts_->watcher->stop();
    parts_->shield->stop();
}

}  // namespace focus_mode
