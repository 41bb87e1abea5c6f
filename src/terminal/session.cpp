/*
 * Keeps the running terminal panes in one mutex-guarded registry and takes each through opening,
 * use and closing. An open reserves its id, starts a shell without holding the lock, then lists
 * the pane and starts it. Calls on a running pane look it up under the lock and work on a shared
 * pointer outside it, and closing takes the pane out of the map before ending it. A coroutine on
 * the runtime polls the shells and emits activity events; it shares ownership of the registry, so
 * it can outlive the `Terminals` object.
 */
#include "terminal/session.hpp"

#include <map>
#include <mutex>
#include <set>
#include <system_error>
#include <utility>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <fmt/format.h>

#include "platform/pty/process_table.hpp"
#include "platform/pty/user_account.hpp"
#include "records/events.hpp"
#include "terminal/ending.hpp"
#include "terminal/pane.hpp"
#include "json/write.hpp"

namespace terminal {

TerminalSettings default_terminal_settings()
{
    TerminalSettings settings;
    // Stores the function, not its result: each open asks for the shells afresh.
    settings.shells = platform::user_shells;
    return settings;
}

struct Terminals::Registry : std::enable_shared_from_this<Registry> {
    Registry(std::shared_ptr<io_runtime::IoRuntime> io, TerminalSettings chosen)
        : runtime(std::move(io))
        , settings(std::move(chosen))
    {
    }

    std::shared_ptr<io_runtime::IoRuntime> runtime;
    const TerminalSettings settings;

    // Guards the fields below and the updates of a listed pane's `activity`; `runtime` and
    // `settings` are set in the constructor and read without it.
    mutable std::mutex mutex;
    std::map<std::string, std::shared_ptr<Pane>> panes;
    // Ids whose shells are starting: each holds its slot under the limit from
    // the check until its pane is in `panes`, so that opens at once cannot all
    // pass the check.
    std::set<std::string> opening;
    // Set by the open that starts the monitor and cleared by the monitor as it ends, both under
    // the mutex.
    bool monitor_running = false;
    bool shut = false;  // the process is ending: no pane opens any more

    std::shared_ptr<Pane> find(const std::string& pane_id) const
    {
        std::lock_guard lock(mutex);
        auto found = panes.find(pane_id);
        return found == panes.end() ? nullptr : found->second;
    }

    // Compares the object as well as the id: a closed pane's id can be opened again, and the old
    // pane's late ending must not remove the new one. False means that this pane was already taken
    // out.
    bool take_if_open(const Pane& pane)
    {
        std::lock_guard lock(mutex);
        auto found = panes.find(pane.id());
        if (found == panes.end() || found->second.get() != &pane)
            return false;
        panes.erase(found);
        return true;
    }

    static boost::asio::awaitable<void> monitor(std::shared_ptr<Registry> self);
    void check_activity();
};

namespace {

constexpr std::string_view quitting = "the program is quitting";

std::string activity_event(const std::string& pane_id, bool busy)
{
    return json::write_text(
        records::TerminalEvent{.paneId = pane_id, .kind = records::TerminalEventKind::activity, .busy = busy});
}

std::string finished_event(const std::string& pane_id)
{
    return json::write_text(records::TerminalEvent{.paneId = pane_id, .kind = records::TerminalEventKind::finished});
}

}  // namespace

// Runs while any pane is open; the open that finds it gone starts it again.
boost::asio::awaitable<void> Terminals::Registry::monitor(std::shared_ptr<Registry> self)
{
    boost::asio::steady_timer timer(co_await boost::asio::this_coro::executor);
    for (;;) {
        timer.expires_after(self->settings.activity_interval);
        // As a tuple, the wait hands back a timer error as a value instead of throwing out of the
        // coroutine.
        co_await timer.async_wait(boost::asio::as_tuple(boost::asio::use_awaitable));
        {
            std::lock_guard lock(self->mutex);
            // The empty check and the cleared flag share one lock, as do the insert and the flag
            // in `open_pane`: a new pane is either seen here and keeps the loop going, or finds
            // the flag false and starts a new monitor.
            if (self->panes.empty()) {
                self->monitor_running = false;
                co_return;
            }
        }
        self->check_activity();
    }
}

void Terminals::Registry::check_activity()
{
    // The same index in `listed`, `shells` and `busy` means the same pane. The shared pointers
    // keep the panes alive while the process list is read without the lock.
    std::vector<std::shared_ptr<Pane>> listed;
    std::vector<pid_t> shells;
    {
        std::lock_guard lock(mutex);
        for (const auto& [id, pane] : panes) {
            listed.push_back(pane);
            shells.push_back(pane->shell_pid());
        }
    }
    // A process list that cannot be read counts every pane idle.
    auto processes = platform::process_snapshot();
    std::vector<bool> busy = processes ? busy_shells(*processes, shells) : std::vector<bool>(shells.size(), false);

    std::vector<std::pair<std::shared_ptr<Pane>, std::string>> changes;
    std::vector<std::pair<std::shared_ptr<Pane>, std::string>> finished;
    {
        std::lock_guard lock(mutex);
        for (std::size_t i = 0; i < listed.size(); ++i) {
            // The pane may have closed, or its id been opened anew, while the processes were read;
            // its reading is then dropped.
            auto still = panes.find(listed[i]->id());
            if (still == panes.end() || still->second != listed[i])
                continue;
            ActivityUpdate update = update_pane_activity(listed[i]->activity, busy[i]);
            if (update.changed)
                changes.emplace_back(listed[i], activity_event(listed[i]->id(), busy[i]));
            if (update.finished)
                finished.emplace_back(listed[i], finished_event(listed[i]->id()));
        }
    }
    // Events go out after the lock is released, so that emitting them does not hold up other calls
    // on the registry.
    for (auto& [pane, change] : changes)
        pane->emit(std::move(change));
    for (auto& [pane, event] : finished)
        pane->emit(std::move(event));
}

Terminals::Terminals(std::shared_ptr<io_runtime::IoRuntime> runtime, TerminalSettings settings)
    : registry_(std::make_shared<Registry>(std::move(runtime), std::move(settings)))
{
}

// Panes still open end here even if `shut_down` was not called before.
Terminals::~Terminals() { shut_down(); }

std::expected<std::string, std::string> Terminals::open_pane(platform::EventSink& events, const std::string& window,
                                                             const std::string& pane_id, const std::string& folder,
                                                             platform::PtySize size)
{
    Registry& registry = *registry_;
    {
        std::lock_guard lock(registry.mutex);
        if (registry.shut)
            return std::unexpected(std::string(quitting));
        if (registry.panes.contains(pane_id) || registry.opening.contains(pane_id))
            return std::unexpected("that pane is already open");
        // Starting panes count too: with 14 open and 2 starting the sum is 16, and a further open
        // is refused.
        if (registry.panes.size() + registry.opening.size() >= max_panes)
            return std::unexpected(fmt::format("only {} terminals can run at once", max_panes));
        registry.opening.insert(pane_id);
    }
    // However the open ends, the slot is no longer held for it.
    struct Reservation {
        Registry& registry;
        const std::string& pane_id;
        ~Reservation()
        {
            std::lock_guard lock(registry.mutex);
            registry.opening.erase(pane_id);
        }
    } reservation{registry, pane_id};
    std::error_code not_there;
    // With an error code, a folder that cannot be examined counts as missing instead of throwing.
    if (!folder.empty() && !std::filesystem::is_directory(folder, not_there))
        return std::unexpected(fmt::format("{} is not a folder any more", folder));

    platform::PtyCommand command;
    command.arguments = registry.settings.shell_arguments;
    if (!folder.empty())
        command.working_folder = folder;
    command.environment = {{"TERM", "xterm-256color"}};
    std::optional<platform::PtyProcess> started;
    std::string last_failure = "no shell is known for this user";
    // Shells are tried in order until one starts. A failure at the terminal stage ends the search,
    // since the next shell would need a terminal as well; of the other failures the last one is
    // reported.
    for (const std::string& shell : registry.settings.shells()) {
        command.program = shell;
        auto pty = platform::PtyProcess::start(command, size);
        if (pty) {
            started.emplace(std::move(*pty));
            break;
        }
        if (pty.error().stage == platform::PtyStartError::Stage::terminal)
            return std::unexpected("a terminal could not be created: " + pty.error().text);
        last_failure = shell + ": " + pty.error().text;
    }
    if (!started)
        return std::unexpected("no shell could be started: " + last_failure);

    auto made = Pane::make(pane_id, std::move(*started), *registry.runtime, events, window, registry.settings.batch);
    if (!made)
        return std::unexpected("that terminal could not be read: " + made.error());
    std::shared_ptr<Pane> pane = std::move(*made);
    std::shared_ptr<Pane> replaced;
    bool start_monitor = false;
    bool refused = false;
    {
        // `shut` is read again because it may have been set while the shell was starting. Trading
        // the reservation for the map entry under one lock leaves no moment at which the limit
        // check misses this pane.
        std::lock_guard lock(registry.mutex);
        refused = registry.shut;
        registry.opening.erase(pane_id);
        if (!refused) {
            replaced = std::exchange(registry.panes[pane_id], pane);
            start_monitor = !std::exchange(registry.monitor_running, true);
        }
    }
    if (refused) {
        // `close_all_panes` cannot have found this pane, which was never listed, so its shell has
        // to be ended here.
        end_panes({pane}, registry.settings.hang_up_grace);
        return std::unexpected(std::string(quitting));
    }
    // Started only once it is in the map, so that `take_if_open` finds even a pane whose shell
    // ends at once.
    pane->start([registry = registry_](const Pane& ended) { return registry->take_if_open(ended); });
    if (start_monitor)
        registry.runtime->spawn("terminal activity", Registry::monitor(registry_));
    if (replaced)
        end_panes({replaced}, registry.settings.hang_up_grace);
    return command.program;
}

std::expected<void, std::string> Terminals::write_pane(const std::string& pane_id, std::string_view bytes)
{
    auto pane = registry_->find(pane_id);
    if (!pane)
        return std::unexpected("that terminal is not running");
    auto written = pane->write(bytes);
    if (!written)
        return std::unexpected("that terminal stopped accepting input: " + written.error());
    return {};
}

std::expected<void, std::string> Terminals::resize_pane(const std::string& pane_id, platform::PtySize size)
{
    auto pane = registry_->find(pane_id);
    if (!pane)
        return std::unexpected("that terminal is not running");
    auto resized = pane->resize(size);
    if (!resized)
        return std::unexpected("that terminal could not be resized: " + resized.error());
    return {};
}

std::expected<void, std::string> Terminals::hold_pane_output(const std::string& pane_id, bool held)
{
    auto pane = registry_->find(pane_id);
    if (!pane)
        return std::unexpected("that terminal is not running");
    pane->hold_output(held);
    return {};
}

void Terminals::close_pane(const std::string& pane_id)
{
    std::shared_ptr<Pane> taken;
    {
        std::lock_guard lock(registry_->mutex);
        auto found = registry_->panes.find(pane_id);
        if (found == registry_->panes.end())
            return;
        // Taken out under the lock but ended outside it, so that ending the processes does not
        // hold up other calls.
        taken = std::move(found->second);
        registry_->panes.erase(found);
    }
    end_panes({taken}, registry_->settings.hang_up_grace);
}

std::optional<std::filesystem::path> Terminals::pane_cwd(const std::string& pane_id)
{
    auto pane = registry_->find(pane_id);
    if (!pane)
        return std::nullopt;
    return platform::process_working_folder(pane->shell_pid());
}

void Terminals::shut_down()
{
    {
        std::lock_guard lock(registry_->mutex);
        // Set before the panes are collected: an open that listed its pane earlier is swept up
        // below, and one that gets the lock later sees the flag and ends its own shell.
        registry_->shut = true;
    }
    close_all_panes();
}

void Terminals::close_all_panes()
{
    std::vector<std::shared_ptr<Pane>> taken;
    {
        std::lock_guard lock(registry_->mutex);
        for (auto& [id, pane] : registry_->panes)
            taken.push_back(std::move(pane));
        registry_->panes.clear();
    }
    if (!taken.empty())
        end_panes(taken, registry_->settings.hang_up_grace);
}

std::size_t Terminals::open_count() const
{
    // Panes whose shells are still starting are not counted, unlike in the limit check.
    std::lock_guard lock(registry_->mutex);
    return registry_->panes.size();
}

}  // namespace terminal
