/*
 * Adapts the updater, process control, autostart and version services to commands that answer in
 * JSON. Each handler calls its service and passes an error text on unchanged; success becomes a
 * value, or null where there is nothing to tell. Download progress takes a second path, as events
 * sent while the install command is still running. The table at the end binds names to handlers
 * and passes through `guarded` before it is handed out.
 */
#include "shell_plugins/commands.hpp"

#include "records/events.hpp"
#include "shell_plugins/permission_table.hpp"
#include "json/write.hpp"

namespace shell_plugins {
namespace {

// Keeps only whether the call worked: an error is moved on as it is, and a success value of
// whatever type is dropped for null.
template <class T>
command::CommandResult answer_null(std::expected<T, std::string> outcome)
{
    if (!outcome)
        return std::unexpected(std::move(outcome.error()));
    return json::Value(nullptr);
}

records::UpdateDownloadStage download_stage(platform::DownloadProgress::Stage stage)
{
    switch (stage) {
    case platform::DownloadProgress::Stage::started:
        return records::UpdateDownloadStage::started;
    case platform::DownloadProgress::Stage::progress:
        return records::UpdateDownloadStage::progress;
    case platform::DownloadProgress::Stage::finished:
        // Leaves the switch for the return below, which also gives any value outside the three
        // stages a defined answer.
        break;
    }
    return records::UpdateDownloadStage::finished;
}

}  // namespace

// The offer as the update controller reads it, or null when up to date.
command::CommandResult updater_check(command::State<platform::Updater> updater)
{
    auto offer = updater->check();
    // Two layers to unwrap: the outer one holds an error if the check failed, the inner one is
    // empty if there is no newer version. Only the first is reported as an error.
    if (!offer)
        return std::unexpected(std::move(offer.error()));
    if (!*offer)
        return json::Value(nullptr);
    const platform::UpdateOffer& found = **offer;
    // The date is optional, but its key is always present, with null when the offer has none.
    return json::Value{{"version", found.version},
                       {"currentVersion", found.current_version},
                       {"notes", found.notes},
                       {"date", found.date ? json::Value(*found.date) : json::Value(nullptr)}};
}

command::CommandResult updater_download(command::State<platform::Updater> updater)
{
    return answer_null(updater->download());
}

// With `onEvent`, the calling window hears how the download goes under that id.
command::CommandResult updater_download_and_install(const command::AppHandle& app, command::CallingWindow window,
                                                    command::State<platform::Updater> updater,
                                                    std::optional<std::string> on_event)
{
    // Stays empty when the page passed no id or the app has no event channel; the install then
    // runs without reporting progress.
    platform::ProgressSink progress;
    // Captures the id, window and app by reference, so the sink is valid only while this call is
    // running.
    if (on_event && app.events)
        progress = [&](const platform::DownloadProgress& step) {
            records::UpdateDownloadEvent event{.id = *on_event, .stage = download_stage(step.stage)};
            // Each length is filled in only for the stage it belongs to; in the other stages the
            // field keeps its default.
            if (step.stage == platform::DownloadProgress::Stage::started)
                event.contentLength = step.content_length;
            if (step.stage == platform::DownloadProgress::Stage::progress)
                event.chunkLength = step.chunk_length;
            // Sent with the calling window's label, and the event carries the page's own id so
            // that the page can match it to its request.
            app.events->emit(std::string(records::event_names::update_download), json::Text{json::write_text(event)},
                             window.label);
        };
    return answer_null(updater->download_and_install(progress));
}

command::CommandResult updater_install(command::State<platform::Updater> updater)
{
    return answer_null(updater->install());
}

command::CommandResult process_restart(command::State<platform::ProcessControl> process)
{
    return answer_null(process->restart());
}

command::CommandResult autostart_is_enabled(command::State<platform::Autostart> autostart)
{
    // Failing to find out is an error, not `false`, so the page can tell an unknown setting from
    // one that is off.
    auto enabled = autostart->is_enabled();
    if (!enabled)
        return std::unexpected(std::move(enabled.error()));
    return json::Value(*enabled);
}

command::CommandResult autostart_enable(command::State<platform::Autostart> autostart)
{
    return answer_null(autostart->enable());
}

command::CommandResult autostart_disable(command::State<platform::Autostart> autostart)
{
    return answer_null(autostart->disable());
}

command::CommandResult app_version(command::State<AppVersion> version) { return json::Value(version->version); }

std::vector<command::CommandEntry> shell_service_commands()
{
    using command::Execution;
    // `onEvent` is the only argument name given here, as the other handlers take nothing but
    // managed state. The names must match what the pages call.
    std::vector<command::CommandEntry> entries = {
        command::entry("plugin:updater|check", Execution::async, &updater_check),
        command::entry("plugin:updater|download", Execution::async, &updater_download),
        command::entry("plugin:updater|download_and_install", Execution::async, &updater_download_and_install,
                       "onEvent"),
        command::entry("plugin:updater|install", Execution::async, &updater_install),
        // Restarting replaces the process image, so it runs where the windows live.
        command::entry("plugin:process|restart", Execution::sync, &process_restart),
        command::entry("plugin:autostart|is_enabled", Execution::async, &autostart_is_enabled),
        command::entry("plugin:autostart|enable", Execution::async, &autostart_enable),
        command::entry("plugin:autostart|disable", Execution::async, &autostart_disable),
        command::entry("plugin:app|version", Execution::sync, &app_version),
    };
    // Handing out the bare list instead would leave out the permission check on the calling
    // window.
    return guarded(std::move(entries));
}

}  // namespace shell_plugins
