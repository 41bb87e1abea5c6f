/*
 * Maps the voice commands onto the control functions and the runtime, and turns their outcomes
 * into command results. Handlers that change or read the session answer with the status as JSON;
 * those that only feed it audio or playback reports answer with null, even when no session took
 * the data. The table at the end ties each handler to its command name, execution mode and
 * argument names.
 */
#include "voice/commands.hpp"

#include "voice/control.hpp"
#include "json/write.hpp"

namespace voice {
namespace {

command::CommandResult voice_start_session(const command::AppHandle& app)
{
    return json::to_value(start_voice_session(app));
}

command::CommandResult voice_stop_session(const command::AppHandle& app)
{
    return json::to_value(stop_voice_session(app));
}

command::CommandResult voice_push_audio(const command::AppHandle& app, std::string data)
{
    push_voice_audio(app, std::move(data));
    return json::Value(nullptr);
}

command::CommandResult voice_get_status(command::State<VoiceRuntime> runtime)
{
    return json::to_value(runtime->status());
}

command::CommandResult voice_apply_settings(const command::AppHandle& app, VoiceSettings settings)
{
    // A refused setting comes back as the command's error text, so the status is read only after
    // this check.
    auto status = apply_voice_settings(app, std::move(settings));
    if (!status)
        return std::unexpected(status.error());
    return json::to_value(*status);
}

command::CommandResult voice_report_idle(const command::AppHandle& app)
{
    report_voice_playback(app, PlaybackIdle{});
    return json::Value(nullptr);
}

command::CommandResult voice_report_played(const command::AppHandle& app, std::string item_id, std::uint64_t played_ms)
{
    report_voice_playback(app, PlaybackPlayed{std::move(item_id), played_ms});
    return json::Value(nullptr);
}

}  // namespace

std::vector<command::CommandEntry> commands()
{
    using command::Execution;
    // The trailing strings name the arguments after the app handle, in parameter order: "itemId"
    // fills item_id and "playedMs" fills played_ms. The two async entries lead to
    // SessionInbox::report, which can block while its queue is full.
    return {
        command::entry("voice_start_session", Execution::sync, &voice_start_session),
        command::entry("voice_stop_session", Execution::sync, &voice_stop_session),
        command::entry("voice_push_audio", Execution::sync, &voice_push_audio, "data"),
        command::entry("voice_get_status", Execution::sync, &voice_get_status),
        command::entry("voice_apply_settings", Execution::sync, &voice_apply_settings, "settings"),
        command::entry("voice_report_idle", Execution::async, &voice_report_idle),
        command::entry("voice_report_played", Execution::async, &voice_report_played, "itemId", "playedMs"),
    };
}

}  // namespace voice
