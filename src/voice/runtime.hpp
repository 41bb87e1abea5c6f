#pragma once
// The process's one voice runtime: at most one relay session at a time, the status the
// user sees, the settings the next session starts with and the voice hotkey. One lock
// guards it; the operations in session_control.hpp act on windows, events and tasks
// after letting go of it. Calls of a session that has been replaced (its generation is
// no longer the current one) change nothing.
#include <cstdint>
#include <deque>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>

#include "platform/shortcuts/hotkey.hpp"
#include "records/voice.hpp"
#include "voice/inbox.hpp"

namespace backend_auth {
class UserCaches;
}

namespace voice {

using records::VoiceErrorCode;
using records::VoicePhase;
using records::VoiceSettings;
using records::VoiceStatus;

struct VoiceError {
    std::string message;
    std::optional<std::string> detail;
    VoiceErrorCode code = VoiceErrorCode::connectionError;
    bool operator==(const VoiceError&) const = default;
};

enum class VoicePhaseEvent { ready, userTranscript, assistantAudio, toolActivity, userSpeechStarted, turnFinished };

// The phase an event moves `from` to; none when it changes nothing.
std::optional<VoicePhase> next_phase(VoicePhase from, VoicePhaseEvent event);

// The relay's error frame as the user sees it; none for a rejected frame of ours.
std::optional<VoiceError> voice_error_from_relay(records::VoiceRelayErrorKind kind, std::optional<std::string> message);
// A failure to open the session: too many requests, or any other failure's text.
struct TooManyRequests { };
VoiceError voice_error_from_connect(const std::variant<TooManyRequests, std::string>& failure);

// Ids of interrupted audio items, oldest first, at most 32; an id is kept once.
class FlushedItemRing {
public:
    void remember(const std::string& item_id);
    bool contains(const std::string& item_id) const;
    std::size_t size() const { return ids_.size(); }

private:
    std::deque<std::string> ids_;
};

// What a start hands to the session task.
struct SessionStart {
    std::shared_ptr<SessionInbox> inbox;
    VoiceSettings settings;
    std::uint64_t generation = 0;
};

// The normalised settings and the hotkey they name.
struct NormalisedSettings {
    VoiceSettings settings;
    platform::Hotkey hotkey;
    std::string label;
};
std::expected<NormalisedSettings, std::string> normalise_voice_settings(VoiceSettings settings);

class VoiceRuntime : public std::enable_shared_from_this<VoiceRuntime> {
public:
    VoiceRuntime();

    VoiceStatus status();
    platform::Hotkey current_shortcut();
    bool is_shortcut(const platform::Hotkey& hotkey);
    bool running();

    // A new session, or the status when one runs already.
    std::variant<VoiceStatus, SessionStart> start();
    // Asks the running session to stop (once); the status as it is.
    VoiceStatus request_stop();
    // A conversation speaks for the account it began under: a sign-out or a sign-in as
    // somebody else stops it.
    void stop_on_user_change(backend_auth::UserCaches& caches);
    // The running session's queues, for chunks and reports.
    std::shared_ptr<SessionInbox> inbox();

    // The session's phase changed: the new status, unless the session was replaced.
    std::optional<VoiceStatus> enter_phase(std::uint64_t generation, VoicePhase phase);
    // The session ended: the new status, unless the session was replaced.
    std::optional<VoiceStatus> finish(std::uint64_t generation, std::optional<VoiceError> reason);

    // The registered hotkey and whether a session runs, for a settings change.
    std::pair<platform::Hotkey, bool> hotkey_and_running();
    // Stores applied settings; the status (and whether it is to be announced).
    std::pair<VoiceStatus, bool> commit(NormalisedSettings applied);

private:
    VoiceStatus idle_status() const;

    std::mutex mutex_;
    std::shared_ptr<SessionInbox> slot_;
    bool stop_requested_ = false;
    VoiceSettings settings_;
    VoiceStatus status_;
    std::string label_;
    std::uint64_t generation_ = 0;
    platform::Hotkey hotkey_;
};

}  // namespace voice
