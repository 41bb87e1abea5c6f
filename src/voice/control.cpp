/*
 * Joins the voice runtime's state to the quick window, the status events, the global shortcut and
 * the task that runs a session. A start claims the runtime's single session slot first, then
 * announces the connecting status and spawns the task with the inbox, a copy of the settings and
 * the generation. Audio chunks and playback reports reach that task through the inbox. New
 * settings are normalised, then their hotkey is registered, then they are committed, so a failure
 * in either of the first two steps stores nothing.
 */
#include "voice/control.hpp"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "backend_auth/backend.hpp"
#include "io_runtime/io_runtime.hpp"
#include "platform/shortcuts/global_shortcuts.hpp"
#include "quick_window/quick_window.hpp"
#include "realtime/session_access.hpp"
#include "shortcut_text/voice_hotkey_change.hpp"
#include "text/white_space.hpp"

namespace voice {
namespace {

// Ends the process when no runtime is registered, so callers use the result without a null check.
std::shared_ptr<VoiceRuntime> runtime(const command::AppHandle& app)
{
    auto found = app.state->find<VoiceRuntime>();
    if (!found) {
        std::fprintf(stderr, "zintra: the voice runtime is not registered\n");
        std::abort();
    }
    return found;
}

// A string_view need not end in a zero byte, hence the explicit length.
void log_line(std::string_view line) { std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data()); }

std::shared_ptr<realtime::SessionAccess> session_access(const command::AppHandle& app)
{
    // A registered SessionAccess takes precedence over one built on the backend.
    if (auto access = app.state->find<realtime::SessionAccess>())
        return access;
    auto backend = app.state->find<backend_auth::Backend>();
    if (!backend)
        return nullptr;
    // Shares the backend's lifetime: the session task holds both.
    auto holder = std::make_shared<std::pair<std::shared_ptr<backend_auth::Backend>, realtime::BackendSessionAccess>>(
        backend, realtime::BackendSessionAccess(*backend));
    // This aliasing pointer addresses the pair's second member but owns the whole pair, so the
    // backend that the access was built on stays alive as long as the pointer does.
    return std::shared_ptr<realtime::SessionAccess>(holder, &holder->second);
}

std::optional<std::string> zone_from_localtime()
{
    char target[4096];
    // readlink writes no terminating zero, so only the returned length tells where the path ends.
    ssize_t length = readlink("/etc/localtime", target, sizeof target - 1);
    if (length <= 0)
        return std::nullopt;
    std::string_view path(target, static_cast<std::size_t>(length));
    auto at = path.find("zoneinfo/");
    if (at == std::string_view::npos)
        return std::nullopt;
    // 9 is the length of "zoneinfo/": a link to "/usr/share/zoneinfo/Europe/Berlin" gives
    // "Europe/Berlin".
    return std::string(path.substr(at + 9));
}

}  // namespace

std::optional<std::string> system_time_zone()
{
    // An empty TZ, or one that starts with ':' or '/', is passed over and the system files decide
    // instead.
    if (const char* tz = std::getenv("TZ"); tz && *tz && *tz != ':' && *tz != '/')
        return std::string(tz);
    if (auto zone = zone_from_localtime())
        return zone;
    // Last resort, reached when /etc/localtime is no link or its target has no "zoneinfo/" part.
    // Only the first line counts.
    std::ifstream file("/etc/timezone");
    std::string line;
    if (std::getline(file, line) && !text::is_blank(line))
        return std::string(text::trim_white_space(line));
    log_line("Warning: could not resolve the system time zone: /etc/localtime names no zone");
    return std::nullopt;
}

VoiceStatus start_voice_session(const command::AppHandle& app)
{
    auto voice = runtime(app);
    // The runtime checks and claims the slot under one lock, so of two simultaneous starts one
    // gets the SessionStart and the other the running status.
    auto started = voice->start();
    if (auto* running = std::get_if<VoiceStatus>(&started))
        return *running;
    SessionStart start = std::move(std::get<SessionStart>(started));
    VoiceStatus snapshot = voice->status();
    if (auto quick = app.state->find<quick_window::QuickWindow>())
        app.main_thread->post([quick] { quick->show_for_voice(); });
    // Sent before the task is spawned, so the connecting status goes out ahead of anything the
    // task announces.
    emit_voice_status(app, snapshot);
    SessionLink link{app, voice, start.generation, log_line};
    auto io = app.state->find<io_runtime::IoRuntime>();
    auto access = session_access(app);
    if (!io || !access) {
        // The slot is already claimed here, so the failure has to go through the link. The caller
        // still gets the connecting snapshot; the error is not part of the return value.
        link.finish(VoiceError{"Voice is unavailable right now.", "the socket runtime is not running",
                               VoiceErrorCode::connectionError});
        return snapshot;
    }
    SessionTimings timings;
    if (auto shortened = app.state->find<VoiceSessionTimings>())
        timings = shortened->timings;
    io->spawn("voice session",
              run_voice_session(std::move(link), std::move(start), std::move(access), system_time_zone(), timings));
    return snapshot;
}

VoiceStatus stop_voice_session(const command::AppHandle& app) { return runtime(app)->request_stop(); }

void toggle_voice_session(const command::AppHandle& app)
{
    // The check and the action lock separately. If the session changes in between, a start just
    // returns the running status and a stop without a session changes nothing.
    if (runtime(app)->running())
        stop_voice_session(app);
    else
        start_voice_session(app);
}

void push_voice_audio(const command::AppHandle& app, std::string chunk)
{
    // The shared pointer keeps the inbox usable if the session ends meanwhile; a late chunk is
    // then answered with Offer::closed and goes without a warning.
    auto inbox = runtime(app)->inbox();
    if (!inbox)
        return;
    if (inbox->offer_chunk(std::move(chunk)) == Offer::full)
        std::fprintf(stderr,
                     "Warning: voice mic chunk dropped, the relay socket is behind (%llu dropped this session)\n",
                     static_cast<unsigned long long>(inbox->dropped_chunks()));
}

void report_voice_playback(const command::AppHandle& app, PlaybackReport report)
{
    // Can block the calling thread until the session takes a report, closes its queues or ends.
    if (auto inbox = runtime(app)->inbox())
        inbox->report(std::move(report));
}

std::expected<VoiceStatus, std::string> apply_voice_settings(const command::AppHandle& app, VoiceSettings settings)
{
    auto normalised = normalise_voice_settings(std::move(settings));
    if (!normalised)
        return std::unexpected(normalised.error());
    auto voice = runtime(app);
    auto [registered, running] = voice->hotkey_and_running();
    if (normalised->hotkey != registered) {
        // Without a GlobalShortcuts object nothing is registered, yet the new hotkey is still
        // committed below.
        auto shortcuts = app.state->find<platform::GlobalShortcuts>();
        if (shortcuts) {
            if (auto changed = shortcut_text::change_voice_hotkey(*shortcuts, registered, normalised->hotkey, running);
                !changed)
                return std::unexpected(changed.error());
        }
    }
    // Announced only when the runtime was idle, since that is when the commit rebuilds the status
    // text.
    auto [status, announce] = voice->commit(std::move(*normalised));
    if (announce)
        emit_voice_status(app, status);
    return status;
}

}  // namespace voice
