#pragma once
// The voice commands and the hotkey's toggle on the running application.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "command/app_handle.hpp"
#include "voice/runtime.hpp"
#include "voice/session.hpp"

namespace voice {

// Starts a session unless one runs: shows the quick window in voice mode, publishes the
// connecting status and spawns the session task. The status either way.
VoiceStatus start_voice_session(const command::AppHandle& app);
VoiceStatus stop_voice_session(const command::AppHandle& app);
// The hotkey: a start when idle, else a stop.
void toggle_voice_session(const command::AppHandle& app);

void push_voice_audio(const command::AppHandle& app, std::string chunk);
void report_voice_playback(const command::AppHandle& app, PlaybackReport report);

// Main thread: the hotkey's registration may change.
std::expected<VoiceStatus, std::string> apply_voice_settings(const command::AppHandle& app, VoiceSettings settings);

// The system's IANA time zone name; none, with a warning line, when it cannot be told.
std::optional<std::string> system_time_zone();

// Tests shorten the session's limits through this managed object.
struct VoiceSessionTimings {
    SessionTimings timings;
};

}  // namespace voice
