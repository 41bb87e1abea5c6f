/*
 * Carries a dictation from the hotkey's press to text in a window. A press starts a recording in
 * the DictationRuntime, shows the overlay and sets a time limit; a release or a later press stops
 * it. submit_dictation then has the audio transcribed, checks the transcript and delivers it, to
 * one of the program's own windows by an event or to another program through deliver_text. Waits
 * hold no lock, so the time limits, the release watcher and the transcription compare the turn
 * they began with before they act.
 */
#include "dictation/flow.hpp"

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <cmath>
#include <cstdio>
#include <thread>

#include "backend_auth/backend.hpp"
#include "dictation/delivery.hpp"
#include "dictation/transcription.hpp"
#include "io_runtime/io_runtime.hpp"
#include "local_store/user_store.hpp"
#include "main_thread_calls/main_thread_calls.hpp"
#include "platform/desktop_input/clipboard.hpp"
#include "platform/desktop_input/foreground.hpp"
#include "platform/desktop_input/keyboard.hpp"
#include "platform/shortcuts/global_shortcuts.hpp"
#include "quick_window/quick_window.hpp"
#include "records/events.hpp"
#include "shortcut_text/parsed_shortcut.hpp"
#include "text/ascii.hpp"
#include "text/utf8.hpp"
#include "text/white_space.hpp"
#include "json/write.hpp"

namespace dictation {
namespace {

using namespace std::chrono_literals;
namespace asio = boost::asio;

constexpr const char* held_too_long = "Dictation stopped \u2014 the key was held too long.";
constexpr const char* timed_out = "Dictation timed out.";
// Labels that own_window_label tries, in this order. A window missing from the list is treated as
// another program's and gets its text by paste or typing.
constexpr const char* own_windows[] = {"main", "quick", "notification"};
// Longest language setting kept, in characters, counted after trimming and lower-casing.
constexpr std::size_t language_length = 12;
// A main thread that has stopped turning must not hold a dictation for ever.
constexpr auto main_thread_time_out = 2s;
constexpr const char* main_thread_late = "Zintra's windows did not answer in time.";

// Aborts the process rather than return null, so callers use the result unchecked.
std::shared_ptr<DictationRuntime> runtime(const command::AppHandle& app)
{
    auto found = app.state->find<DictationRuntime>();
    if (!found) {
        std::fprintf(stderr, "zintra: the dictation runtime is not registered\n");
        std::abort();
    }
    return found;
}

// Null when the state or the service is missing. Each caller decides what that absence means, so
// the result must be tested before use.
template <class T>
std::shared_ptr<T> service(const command::AppHandle& app)
{
    return app.state ? app.state->find<T>() : nullptr;
}

void emit_state(const command::AppHandle& app, const DictationStateEvent& event)
{
    app.events->emit(std::string(records::event_names::dictation_state), json::Text{json::write_text(event)});
}

// Runs `work` on the main thread and waits for its result (a worker's call
// only); none when the main thread did not get to it in time. `work` owns what
// it uses, since it may run after the wait gave up.
template <class Work>
auto on_main_thread(const command::AppHandle& app, Work work) -> std::optional<decltype(work())>
{
    return main_thread_calls::ask_main_thread<decltype(work())>(*app.main_thread, std::move(work),
                                                                main_thread_time_out);
}

// Whether the user who made the recording is still the one signed in: its
// text goes into nobody else's work. Otherwise the dictation ends, saying why.
bool still_recording_user(const command::AppHandle& app, const RecordingUser& user)
{
    if (user && !user->user_changed_since())
        return true;
    finish_dictation(app, std::string(local_store::user_changed_text));
    return false;
}

// Runs `then` on the I/O runtime once `delay` has passed. There is no way to cancel it, so `then`
// must test for itself whether it still applies. Without an IoRuntime it is dropped, and time
// limits, release polling and the delayed hide do not happen.
void after(const command::AppHandle& app, std::chrono::milliseconds delay, std::function<void()> then)
{
    auto io = service<io_runtime::IoRuntime>(app);
    if (!io)
        return;
    io->spawn("dictation timer", [delay, then = std::move(then)]() -> asio::awaitable<void> {
        asio::steady_timer timer(co_await asio::this_coro::executor, delay);
        co_await timer.async_wait(asio::use_awaitable);
        then();
    });
}

// The phase is tested when the timer fires, not now, so a recording begun during the delay keeps
// its overlay.
void hide_later(const command::AppHandle& app)
{
    after(app, runtime(app)->timings().hide_after_limit, [app] { hide_dictation_if_idle(app); });
}

// A timer that outlives its stage finds another turn or phase and does nothing. A push-to-talk
// recording released after 5 seconds has left the recording phase, so its 120-second timer stops
// at the test below.
void enforce_time_limit(const command::AppHandle& app, std::uint64_t turn, DictationPhase phase,
                        std::chrono::milliseconds limit)
{
    after(app, limit, [app, turn, phase] {
        if (!runtime(app)->still(turn, phase))
            return;
        finish_dictation(app, phase == DictationPhase::recording ? held_too_long : timed_out);
        hide_later(app);
    });
}

// Polls the hotkey, every 60 ms by default, with each poll scheduling the next, until the turn or
// phase changes or a first release is marked. A release is thus noticed even if no event reports
// it.
void watch_release(const command::AppHandle& app, std::uint64_t turn, platform::Hotkey hotkey)
{
    after(app, runtime(app)->timings().release_poll, [app, turn, hotkey = std::move(hotkey)] {
        if (!runtime(app)->watching_release(turn))
            return;
        auto keyboard = service<platform::KeyboardInput>(app);
        // Only a definite no counts as a release. The next poll is scheduled even then, and ends
        // itself at the watching_release test.
        if (keyboard && keyboard->hotkey_held(hotkey) == platform::KeysHeld::no)
            on_dictation_shortcut_released(app);
        watch_release(app, turn, hotkey);
    });
}

// A tap is finished without a message. That leaves the time of the tap in place, so a second press
// can still start a hands-free recording.
void after_stop(const command::AppHandle& app, const Stopped& stopped)
{
    if (!stopped.transcribing) {
        finish_dictation(app, std::nullopt);
        return;
    }
    emit_state(app, {DictationPhase::transcribing, false, stopped.message, std::nullopt});
    enforce_time_limit(app, stopped.turn, DictationPhase::transcribing, runtime(app)->timings().transcription_limit);
}

// A string_view need not end in a null byte, so its length is passed as the precision.
void log_line(std::string_view line) { std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data()); }

// The user is checked again because the transcription, and perhaps the wait for an own window,
// came since the last check. The shared pointers must outlive deliver_text, as DeliveryServices
// holds plain references to what they own.
void deliver_dictation_text(const command::AppHandle& app, const std::string& text,
                            std::optional<platform::NativeWindow> target, DeliveryMethod method,
                            const RecordingUser& user)
{
    if (!still_recording_user(app, user))
        return;
    auto foreground = service<platform::ForegroundWindows>(app);
    auto keyboard = service<platform::KeyboardInput>(app);
    auto clipboard = service<platform::Clipboard>(app);
    if (!foreground || !keyboard || !clipboard) {
        finish_dictation(app, std::string("Dictation cannot type into other programs on this display."));
        return;
    }
    DeliveryServices services{*foreground, *keyboard, *clipboard, log_line};
    auto delivered = deliver_text(services, text, target, method);
    if (delivered)
        complete_dictation_delivery(app, text);
    else
        finish_dictation(app, delivered.error());
}

std::optional<std::string> own_window_label(const command::AppHandle& app, platform::NativeWindow window)
{
    auto placement = service<platform::WindowPlacement>(app);
    if (!placement)
        return std::nullopt;
    auto label = on_main_thread(app, [app, placement, window]() -> std::optional<std::string> {
        for (const char* label : own_windows)
            if (app.windows->exists(label) && placement->native_handle(label) == window)
                return std::string(label);
        return std::nullopt;
    });
    // The outer optional is empty when the main thread was late, the inner one when no label
    // matched. Both come out as none, so after a 2-second wait without an answer the text is
    // delivered as if to another program.
    return label.value_or(std::nullopt);
}

// Offers the text to one of the program's windows and falls back to paste or typing if it does not
// answer. The worker sleeps through the whole wait, 400 ms by default, even when the answer comes
// early.
void hand_to_own_window(const command::AppHandle& app, const std::string& label, const std::string& text,
                        const Submission& submission)
{
    auto dictation = runtime(app);
    if (!still_recording_user(app, submission.user))
        return;
    // Stored before the event goes out, so that a quick answer finds it. The 0 is a placeholder,
    // which hand_out replaces with the current turn.
    std::uint64_t turn = dictation->hand_out({submission.target, text, 0, submission.delivery, submission.user});
    app.events->emit(std::string(records::event_names::dictation_insert),
                     json::Text{json::write_text(DictationInsertEvent{turn, label, text})}, label);
    std::this_thread::sleep_for(dictation->timings().own_window_answers);
    // The runtime gives the pending text out once. If answer_dictation_insert took it during the
    // sleep, nothing is found here and the text is not delivered twice.
    if (auto unanswered = dictation->take_pending_insert(turn))
        deliver_dictation_text(app, unanswered->text, unanswered->target, unanswered->delivery, unanswered->user);
}

// Main thread: moves the hotkey's registration from `current` to `next`. A
// failed change leaves the user with the shortcut they had.
std::expected<void, std::string> register_changed_shortcut(const command::AppHandle& app,
                                                           const AppliedSettings& current, const AppliedSettings& next)
{
    auto shortcuts = service<platform::GlobalShortcuts>(app);
    // Without a shortcut service the change counts as a success, and the status read afterwards
    // shows the hotkey as not registered.
    if (!shortcuts)
        return {};
    // An unchanged hotkey is not released while dictation stays enabled, so a change of language
    // alone leaves an existing registration untouched.
    bool moving = current.hotkey != next.hotkey || !next.enabled;
    bool released_old = false;
    if (current.enabled && moving && shortcuts->is_registered(current.hotkey))
        released_old = shortcuts->unregister_hotkey(current.hotkey).has_value();
    // Takes the old hotkey back only if this call released it; one that was not registered before
    // stays that way. The result is ignored so that the caller gets the error that caused the
    // retreat.
    auto give_back = [&](std::string error) -> std::expected<void, std::string> {
        if (released_old)
            (void)shortcuts->register_hotkey(current.hotkey);
        return std::unexpected(std::move(error));
    };
    if (!next.enabled)
        return {};
    // The new hotkey differs from dictation's own here, so finding it registered means another of
    // the program's shortcuts holds it.
    if (current.hotkey != next.hotkey && shortcuts->is_registered(next.hotkey))
        return give_back("That shortcut is already used by Zintra.");
    if (!shortcuts->is_registered(next.hotkey)) {
        if (auto registered = shortcuts->register_hotkey(next.hotkey); !registered)
            return give_back("Could not register that shortcut: " + registered.error());
    }
    return {};
}

}  // namespace

// Centres the overlay near the bottom edge, scaling the logical sizes to whole pixels. On a 2880
// by 1620 monitor at the origin with scale 1.5, hands-free gives a width of 252 and a height of
// 78, x = (2880 - 252) / 2 = 1314 and y = 1620 - 78 - 144 = 1398.
platform::Rect overlay_placement(const platform::Monitor& monitor, OverlayMode mode)
{
    double logical_width = mode == OverlayMode::push_to_talk ? 132 : mode == OverlayMode::hands_free ? 168 : 320;
    double scale = monitor.scale;
    double width = std::round(logical_width * scale);
    double height = std::round(52 * scale);
    double x = monitor.bounds.x + std::trunc((monitor.bounds.width - width) / 2);
    double y = monitor.bounds.y + monitor.bounds.height - height - std::trunc(96 * scale);
    return {x, y, width, height};
}

// Posts the work without waiting for it, since timers on the I/O runtime call this too. The
// position is computed for whichever monitor the quick window passes in.
void show_dictation_window(const command::AppHandle& app, OverlayMode mode)
{
    app.main_thread->post([app, mode] {
        if (auto quick = service<quick_window::QuickWindow>(app))
            quick->show_for_dictation(
                [mode](const platform::Monitor& monitor) { return overlay_placement(monitor, mode); });
    });
}

void hide_dictation_window(const command::AppHandle& app)
{
    app.main_thread->post([app] {
        if (auto quick = service<quick_window::QuickWindow>(app))
            quick->hide_after_dictation();
    });
}

// The error phase counts as idle here, so an overlay showing an error is hidden as well.
void hide_dictation_if_idle(const command::AppHandle& app)
{
    DictationPhase phase = runtime(app)->phase();
    if (phase != DictationPhase::recording && phase != DictationPhase::transcribing)
        hide_dictation_window(app);
}

// The runtime decides what a press means. With the default timings, a press released before 250 ms
// is a tap, another press within 600 ms of that release starts a hands-free recording, and the
// next press after its own release stops it. A press during transcription starts a new recording,
// and the older transcript is then dropped.
void on_dictation_shortcut_pressed(const command::AppHandle& app)
{
    auto dictation = runtime(app);
    auto foreground = service<platform::ForegroundWindows>(app);
    // The press is on the main thread: only the count of user changes is
    // taken now, the session when the recording is sent.
    auto backend = service<backend_auth::Backend>(app);
    RecordingUser user = backend ? RecordingUser(backend_auth::SessionStart(*backend)) : std::nullopt;
    // The foreground window is read before the overlay is shown, so the target is the window the
    // user was in when pressing.
    auto outcome = dictation->press(
        [&]() -> std::optional<platform::NativeWindow> { return foreground ? foreground->foreground() : std::nullopt; },
        std::move(user));
    if (auto* stopped = std::get_if<Stopped>(&outcome)) {
        after_stop(app, *stopped);
        return;
    }
    auto* started = std::get_if<RecordingStarted>(&outcome);
    if (!started)
        return;
    show_dictation_window(app, started->hands_free ? OverlayMode::hands_free : OverlayMode::push_to_talk);
    emit_state(app, {DictationPhase::recording, started->hands_free, std::nullopt, std::nullopt});
    auto keyboard = service<platform::KeyboardInput>(app);
    // If the keyboard cannot tell whether the hotkey is held, polling would never see the definite
    // no it needs, so no watch is started.
    if (keyboard && keyboard->hotkey_held(started->hotkey) != platform::KeysHeld::unknown)
        watch_release(app, started->turn, started->hotkey);
    const DictationTimings& timings = dictation->timings();
    enforce_time_limit(app, started->turn, DictationPhase::recording,
                       started->hands_free ? timings.hands_free_limit : timings.push_to_talk_limit);
}

// May be called more than once for one press, as by the watcher after an event. The second call
// finds the push-to-talk recording already stopped, or marks a hands-free one as released again,
// and changes nothing.
void on_dictation_shortcut_released(const command::AppHandle& app)
{
    if (auto stopped = runtime(app)->release())
        after_stop(app, *stopped);
}

// Ends the current turn in whatever phase it is, which disarms its timers and drops a pending
// insert. Only a message brings up the error overlay; without one the overlay is left as it is.
void finish_dictation(const command::AppHandle& app, std::optional<std::string> message)
{
    if (message)
        show_dictation_window(app, OverlayMode::error);
    emit_state(app, runtime(app)->finish(std::move(message)));
}

void end_dictation_on_user_change(const command::AppHandle& app)
{
    auto backend = service<backend_auth::Backend>(app);
    if (!backend)
        return;
    backend->user_caches().add([app] {
        // The runtime tests the user and finishes the recording under one lock, so a recording the
        // new user has just begun is not ended by mistake.
        auto ended = runtime(app)->finish_if_user_changed(std::string(local_store::user_changed_text));
        if (!ended)
            return;
        show_dictation_window(app, OverlayMode::error);
        emit_state(app, *ended);
    });
}

void complete_dictation_delivery(const command::AppHandle& app, std::string text)
{
    emit_state(app, runtime(app)->complete_delivery(std::move(text)));
}

DictationStatus read_dictation_status(const command::AppHandle& app)
{
    auto dictation = runtime(app);
    DictationStatus status = dictation->status_without_registration();
    auto shortcuts = service<platform::GlobalShortcuts>(app);
    // The shortcut service is asked outside the runtime's lock, and a missing service reads as not
    // registered.
    status.registered = shortcuts && shortcuts->is_registered(dictation->current_shortcut());
    return status;
}

std::expected<DictationStatus, std::string> apply_dictation_settings(const command::AppHandle& app,
                                                                     DictationSettings settings)
{
    // A shortcut that does not parse is refused before anything has changed.
    auto parsed = shortcut_text::parse_shortcut(settings.shortcut);
    if (!parsed)
        return std::unexpected(parsed.error());
    // The language is trimmed, lower-cased and cut, in that order: " EN-us " becomes "en-us", and
    // the spaces do not use up the length.
    AppliedSettings next{parsed->hotkey, parsed->label,
                         std::string(text::first_characters(
                             text::ascii_lower(text::trim_white_space(settings.language)), language_length)),
                         delivery_method(settings.delivery), settings.enabled};
    // The registration and the runtime's settings change together on the main
    // thread, so that a change made after the wait gave up is whole.
    auto status = on_main_thread(app, [app, next = std::move(next)]() -> std::expected<DictationStatus, std::string> {
        auto dictation = runtime(app);
        AppliedSettings current = dictation->settings();
        // Registration goes first: when it fails, the runtime keeps its old settings, in step with
        // the hotkey that was given back.
        if (auto registered = register_changed_shortcut(app, current, next); !registered)
            return std::unexpected(registered.error());
        dictation->apply(next);
        return read_dictation_status(app);
    });
    // No answer in time is not a refusal. The posted work may still run and apply the settings
    // after this error is returned.
    if (!status)
        return std::unexpected(std::string(main_thread_late));
    return *status;
}

// Each return before the delivery has either finished the dictation with a message or found that
// it was already over, so the overlay is not left waiting on this recording.
void submit_dictation(const command::AppHandle& app, std::string audio, std::string format)
{
    auto dictation = runtime(app);
    // None unless a stop has put the runtime in the transcribing phase, so audio arriving after a
    // time-out or a new press is ignored. The copy fixes the turn, target, language, method and
    // user for the steps below.
    auto submission = dictation->submission();
    if (!submission)
        return;
    if (audio.empty()) {
        finish_dictation(app, std::string("Nothing was recorded."));
        return;
    }
    if (audio.size() > max_recording_bytes) {
        finish_dictation(app, std::string("That recording was too long."));
        return;
    }
    auto recording = recording_for_transcription(std::move(audio), std::move(format));
    if (!recording) {
        finish_dictation(app, recording.error());
        return;
    }
    // Sent with the session of the user who made the recording, or not at all.
    auto session = submission->user ? submission->user->begin()
                                    : std::expected<backend_auth::Session, std::string>(std::unexpected("no backend"));
    auto transcript =
        session ? transcribe(*session, std::move(recording->audio), std::move(recording->format), submission->language)
                : std::expected<std::string, std::string>(std::unexpected(session.error()));
    // A transcript counts only for the recording it belongs to: one cancelled, timed
    // out or followed by a newer recording meanwhile is dropped, never typed anywhere.
    if (!dictation->still(submission->turn, DictationPhase::transcribing))
        return;
    if (!transcript) {
        finish_dictation(app, transcription_error_message(transcript.error()));
        return;
    }
    std::string text(text::trim_white_space(*transcript));
    // A transcript of punctuation alone, such as "...", is treated as nothing heard.
    if (!has_alphanumeric(text)) {
        finish_dictation(app, std::string("Didn't catch that."));
        return;
    }
    hide_dictation_window(app);
    // With no known target there is no window to compare with the program's own, so the text goes
    // straight to the general delivery.
    if (submission->target) {
        if (auto label = own_window_label(app, *submission->target)) {
            hand_to_own_window(app, *label, text, *submission);
            return;
        }
    }
    deliver_dictation_text(app, text, submission->target, submission->delivery, submission->user);
}

// An answer that comes after the wait ran out, or for an earlier turn, finds nothing to take and
// is ignored. A window that reports it could not insert the text leads to the same fallback as one
// that stayed silent.
void answer_dictation_insert(const command::AppHandle& app, std::uint64_t turn, bool inserted)
{
    auto taken = runtime(app)->take_pending_insert(turn);
    if (!taken)
        return;
    if (inserted)
        complete_dictation_delivery(app, taken->text);
    else
        deliver_dictation_text(app, taken->text, taken->target, taken->delivery, taken->user);
}

}  // namespace dictation
