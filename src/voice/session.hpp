#pragma once
// One voice conversation on the socket runtime, from connecting to the relay to its
// end: the configuration, the wait for the relay's ready notice (15 s at most), then
// microphone chunks and playback reports out, audio, transcripts, tool notices and turn
// ends in, while the phase moves. It reports its end to the runtime exactly once.
#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "command/app_handle.hpp"
#include "realtime/session_access.hpp"
#include "voice/runtime.hpp"

namespace voice {

struct SessionTimings {
    std::chrono::milliseconds ready_limit{15'000};
    std::chrono::milliseconds close_limit{2'000};
};

// What a session reaches back through: events to the pages and the runtime's status,
// both only while the session is the current one.
struct SessionLink {
    command::AppHandle app;
    std::shared_ptr<VoiceRuntime> runtime;
    std::uint64_t generation = 0;
    std::function<void(std::string_view)> log;

    // Moves `phase` by the event and publishes a real change.
    void advance(VoicePhase& phase, VoicePhaseEvent event) const;
    void finish(std::optional<VoiceError> reason) const;
    void emit_audio(const std::string& item_id, const std::string& data) const;
};

boost::asio::awaitable<void> run_voice_session(SessionLink link, SessionStart start,
                                               std::shared_ptr<realtime::SessionAccess> access,
                                               std::optional<std::string> time_zone, SessionTimings timings = {});

// Writes the status to every window as `zintra://voice-capture-status`.
void emit_voice_status(const command::AppHandle& app, const VoiceStatus& status);

}  // namespace voice
