#pragma once
// The process's one dictation state: the hotkey's phase machine (push-to-talk, or
// hands-free after a double press), the window that had the foreground when the
// recording began, and a transcript handed to one of the program's own windows. Every
// field sits behind one lock; the operations that act on windows, events and timers
// (in flow.hpp) copy what they need under it and act after letting go.
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <variant>

#include "backend_auth/run_session.hpp"
#include "dictation/delivery_method.hpp"
#include "platform/desktop_input/foreground.hpp"
#include "platform/shortcuts/hotkey.hpp"

namespace dictation {

using Clock = std::chrono::steady_clock;
using platform::NativeWindow;

// A recording belongs to the user signed in when it began: it is transcribed
// with that user's session and its text goes only into that user's work, so
// a sign-out or a sign-in as somebody else meanwhile ends it. None without a
// backend.
using RecordingUser = std::optional<backend_auth::SessionStart>;

struct PendingInsert {
    std::optional<NativeWindow> target;
    std::string text;
    std::uint64_t turn = 0;
    DeliveryMethod delivery = DeliveryMethod::paste;
    RecordingUser user;
};

enum class OverlayMode { push_to_talk, hands_free, error };

// How long each stage may last; tests shorten them.
struct DictationTimings {
    std::chrono::milliseconds tap_shorter_than{250};
    std::chrono::milliseconds double_press_within{600};
    std::chrono::milliseconds push_to_talk_limit{120'000};
    std::chrono::milliseconds hands_free_limit{600'000};
    std::chrono::milliseconds transcription_limit{45'000};
    std::chrono::milliseconds hide_after_limit{4'000};
    std::chrono::milliseconds release_poll{60};
    std::chrono::milliseconds own_window_answers{400};
};

// What a press that starts a recording does once the lock is released.
struct RecordingStarted {
    std::uint64_t turn = 0;
    bool hands_free = false;
    platform::Hotkey hotkey;
};

// What a stop does once the lock is released.
struct Stopped {
    bool transcribing = false;  // else a tap, discarded
    std::uint64_t turn = 0;
    std::optional<std::string> message;
};

// What a submission copies under the lock.
struct Submission {
    std::uint64_t turn = 0;
    std::string language;
    std::optional<NativeWindow> target;
    DeliveryMethod delivery = DeliveryMethod::paste;
    RecordingUser user;
};

struct AppliedSettings {
    platform::Hotkey hotkey;
    std::string label;
    std::string language;
    DeliveryMethod delivery = DeliveryMethod::paste;
    bool enabled = true;
};

class DictationRuntime {
public:
    explicit DictationRuntime(DictationTimings timings = {});

    const DictationTimings& timings() const { return timings_; }

    platform::Hotkey current_shortcut();
    bool is_shortcut(const platform::Hotkey& hotkey);
    std::string label();
    bool enabled();
    DictationPhase phase();
    std::uint64_t turn();

    // `foreground` is asked under the lock, when a recording starts, which
    // then belongs to `user`. A press ignored gives monostate; the second
    // press of a hands-free recording stops it.
    template <class Foreground>
    std::variant<std::monostate, RecordingStarted, Stopped> press(Foreground&& foreground, RecordingUser user);
    // A release: stops a push-to-talk recording, or marks a hands-free one released.
    std::optional<Stopped> release();
    std::optional<Stopped> stop();
    // The state event of a finished dictation, and a new turn.
    DictationStateEvent finish(std::optional<std::string> message);
    DictationStateEvent complete_delivery(std::string text);
    // After a sign-out or a sign-in as somebody else: a recording of the user
    // who is gone is finished with `message`, and its state event returned.
    // A recording begun since, by whoever is signed in now, goes on. (One
    // being transcribed ends through its session, with its own message.)
    std::optional<DictationStateEvent> finish_if_user_changed(std::string message);

    // For the release watcher and the time limits: the turn is still `turn` in `phase`
    // (and, for the watcher, the key not yet released once).
    bool still(std::uint64_t turn, DictationPhase phase);
    bool watching_release(std::uint64_t turn);

    std::optional<Submission> submission();
    // Hands a transcript to one of the program's windows; its turn.
    std::uint64_t hand_out(PendingInsert insert);
    std::optional<PendingInsert> take_pending_insert(std::uint64_t turn);

    AppliedSettings settings();
    void apply(AppliedSettings settings);
    // Phase, enabled flag, label and message, for the status.
    DictationStatus status_without_registration();

private:
    Stopped stop_locked();
    DictationStateEvent finish_locked(std::optional<std::string> message);
    void begin_recording(bool hands_free, std::optional<NativeWindow> target, RecordingUser user);

    DictationTimings timings_;
    std::mutex mutex_;
    std::optional<NativeWindow> target_;
    RecordingUser user_;
    std::optional<PendingInsert> pending_;
    std::string label_;
    std::string language_;
    std::optional<std::string> message_;
    std::optional<Clock::time_point> recording_started_;
    std::optional<Clock::time_point> last_tap_;
    std::uint64_t turn_ = 0;
    platform::Hotkey hotkey_;
    DeliveryMethod delivery_ = DeliveryMethod::paste;
    bool enabled_ = true;
    bool hands_free_ = false;
    bool released_once_ = false;
    DictationPhase phase_ = DictationPhase::idle;
};

template <class Foreground>
std::variant<std::monostate, RecordingStarted, Stopped> DictationRuntime::press(Foreground&& foreground,
                                                                                RecordingUser user)
{
    std::lock_guard lock(mutex_);
    if (!enabled_)
        return std::monostate{};
    if (phase_ == DictationPhase::recording) {
        if (hands_free_ && released_once_)
            return stop_locked();
        return std::monostate{};  // a key held down, or hands-free before its first release
    }
    auto since_tap = last_tap_ ? std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - *last_tap_)
                               : std::chrono::milliseconds::max();
    bool hands_free = last_tap_ && since_tap <= timings_.double_press_within;
    begin_recording(hands_free, foreground(), std::move(user));
    return RecordingStarted{turn_, hands_free, hotkey_};
}

}  // namespace dictation
