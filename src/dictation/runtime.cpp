/*
 * Moves a dictation between idle, recording, transcribing and error under one mutex. A press
 * begins a recording in a new turn; a stop leads to transcribing or, after a tap, back to idle; a
 * finish or a completed delivery opens another turn. Work done outside the lock carries its turn
 * number, and is refused once that has moved on. The private helpers take no lock and need their
 * caller to hold the mutex, which is not recursive.
 */
#include "dictation/runtime.hpp"

#include "shortcut_text/parsed_shortcut.hpp"

namespace dictation {

// The language stays empty and the delivery a paste until apply brings other settings.
DictationRuntime::DictationRuntime(DictationTimings timings)
    : timings_(timings)
{
    auto parsed = shortcut_text::parse_default("Control+Alt+KeyD", "default dictation shortcut must parse");
    hotkey_ = parsed.hotkey;
    label_ = parsed.label;
}

platform::Hotkey DictationRuntime::current_shortcut()
{
    std::lock_guard lock(mutex_);
    return hotkey_;
}

bool DictationRuntime::is_shortcut(const platform::Hotkey& hotkey)
{
    std::lock_guard lock(mutex_);
    return hotkey == hotkey_;
}

std::string DictationRuntime::label()
{
    std::lock_guard lock(mutex_);
    return label_;
}

bool DictationRuntime::enabled()
{
    std::lock_guard lock(mutex_);
    return enabled_;
}

DictationPhase DictationRuntime::phase()
{
    std::lock_guard lock(mutex_);
    return phase_;
}

std::uint64_t DictationRuntime::turn()
{
    std::lock_guard lock(mutex_);
    return turn_;
}

void DictationRuntime::begin_recording(bool hands_free, std::optional<NativeWindow> target, RecordingUser user)
{
    user_ = std::move(user);
    // A tap counts towards one double press only; left in place, it could make a later press
    // hands-free too.
    last_tap_.reset();
    ++turn_;
    released_once_ = false;
    hands_free_ = hands_free;
    phase_ = DictationPhase::recording;
    message_.reset();
    target_ = target;
    pending_.reset();
    recording_started_ = Clock::now();
}

// With the default timings, a recording of 250 ms goes on to transcribing in the same turn, with
// its target and user kept. One of 249 ms is dropped as a tap, and the next press measures its 600
// ms from this moment.
Stopped DictationRuntime::stop_locked()
{
    hands_free_ = false;
    released_once_ = false;
    auto now = Clock::now();
    if (recording_started_ && now - *recording_started_ >= timings_.tap_shorter_than) {
        phase_ = DictationPhase::transcribing;
        recording_started_.reset();
        return Stopped{true, turn_, message_};
    }
    phase_ = DictationPhase::idle;
    recording_started_.reset();
    target_.reset();
    user_.reset();
    last_tap_ = now;
    return Stopped{false, turn_, std::nullopt};
}

std::optional<Stopped> DictationRuntime::release()
{
    std::lock_guard lock(mutex_);
    if (phase_ != DictationPhase::recording)
        return std::nullopt;
    if (!hands_free_)
        return stop_locked();
    // Letting go of the second press of a double press stops nothing; it only allows the next
    // press to stop the recording.
    released_once_ = true;
    return std::nullopt;
}

std::optional<Stopped> DictationRuntime::stop()
{
    std::lock_guard lock(mutex_);
    if (phase_ != DictationPhase::recording)
        return std::nullopt;
    return stop_locked();
}

DictationStateEvent DictationRuntime::finish(std::optional<std::string> message)
{
    std::lock_guard lock(mutex_);
    return finish_locked(std::move(message));
}

std::optional<DictationStateEvent> DictationRuntime::finish_if_user_changed(std::string message)
{
    std::lock_guard lock(mutex_);
    if (phase_ != DictationPhase::recording || !user_ || !user_->user_changed_since())
        return std::nullopt;
    return finish_locked(std::move(message));
}

DictationStateEvent DictationRuntime::finish_locked(std::optional<std::string> message)
{
    // The new turn makes timers, transcripts and answers that belong to the old one fail their
    // tests.
    ++turn_;
    phase_ = message ? DictationPhase::error : DictationPhase::idle;
    message_ = message;
    target_.reset();
    user_.reset();
    pending_.reset();
    recording_started_.reset();
    hands_free_ = false;
    released_once_ = false;
    return {phase_, false, message_, std::nullopt};
}

DictationStateEvent DictationRuntime::complete_delivery(std::string text)
{
    std::lock_guard lock(mutex_);
    ++turn_;
    phase_ = DictationPhase::idle;
    message_.reset();
    target_.reset();
    user_.reset();
    pending_.reset();
    return {phase_, hands_free_, std::nullopt, std::move(text)};
}

bool DictationRuntime::still(std::uint64_t turn, DictationPhase phase)
{
    std::lock_guard lock(mutex_);
    return turn_ == turn && phase_ == phase;
}

bool DictationRuntime::watching_release(std::uint64_t turn)
{
    std::lock_guard lock(mutex_);
    return turn_ == turn && phase_ == DictationPhase::recording && !released_once_;
}

std::optional<Submission> DictationRuntime::submission()
{
    std::lock_guard lock(mutex_);
    if (phase_ != DictationPhase::transcribing)
        return std::nullopt;
    return Submission{turn_, language_, target_, delivery_, user_};
}

std::uint64_t DictationRuntime::hand_out(PendingInsert insert)
{
    std::lock_guard lock(mutex_);
    insert.turn = turn_;
    pending_ = std::move(insert);
    return turn_;
}

std::optional<PendingInsert> DictationRuntime::take_pending_insert(std::uint64_t turn)
{
    std::lock_guard lock(mutex_);
    if (!pending_ || pending_->turn != turn)
        return std::nullopt;
    // Moving from an optional leaves it engaged, so without the reset the same insert could be
    // taken twice.
    auto taken = std::move(pending_);
    pending_.reset();
    return taken;
}

AppliedSettings DictationRuntime::settings()
{
    std::lock_guard lock(mutex_);
    return {hotkey_, label_, language_, delivery_, enabled_};
}

// A recording under way is affected too, as submission copies the language and method only when
// the audio arrives.
void DictationRuntime::apply(AppliedSettings settings)
{
    std::lock_guard lock(mutex_);
    hotkey_ = std::move(settings.hotkey);
    label_ = std::move(settings.label);
    language_ = std::move(settings.language);
    delivery_ = settings.delivery;
    enabled_ = settings.enabled;
}

DictationStatus DictationRuntime::status_without_registration()
{
    std::lock_guard lock(mutex_);
    // Registration is given as false here, for read_dictation_status to fill in.
    return {phase_, enabled_, true, false, label_, message_};
}

}  // namespace dictation
