/*
 * Holds the state machine behind the voice feature: which session runs, what status the user sees
 * and which settings and hotkey apply. A start fills the slot with a fresh inbox and raises the
 * generation; the session passes that number back with each phase change and with its end, so
 * calls from a replaced session are ignored. The slot stays filled until finish(), even after a
 * stop was requested. The free functions above the class are pure rules for phases, error texts
 * and settings, and take no lock.
 */
#include "voice/runtime.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "backend_auth/user_caches.hpp"
#include "shortcut_text/parsed_shortcut.hpp"
#include "text/utf8.hpp"
#include "text/white_space.hpp"

namespace voice {
namespace {

constexpr std::size_t flushed_ring_size = 32;
constexpr std::size_t language_length = 12;
constexpr std::size_t persona_length = 400;
constexpr const char* known_voices[] = {"alloy", "ash",   "ballad", "cedar",   "coral",
                                        "echo",  "marin", "sage",   "shimmer", "verse"};

// Lower case for the language hint and the voice: ASCII letters, and the Latin-1,
// Greek and Cyrillic capitals that a language tag or voice name could hold.
std::string lower(std::string_view text)
{
    std::string out;
    for (std::size_t offset = 0; offset < text.size();) {
        // An invalid byte is copied unchanged and skipped alone, so the loop always advances.
        auto point = text::decode_utf8_at(text, offset);
        if (!point) {
            out.push_back(text[offset++]);
            continue;
        }
        char32_t c = point->value;
        // In these ranges the small letter lies 0x20 higher, as in U+00C9 to U+00E9. 0xD7 is the
        // multiplication sign and has no case. The Cyrillic capitals from 0x400 to 0x40F lie 0x50
        // below theirs: U+0401 becomes U+0451.
        if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7) || (c >= 0x391 && c <= 0x3AB) ||
            (c >= 0x410 && c <= 0x42F))
            c += 0x20;
        else if (c >= 0x400 && c <= 0x40F)
            c += 0x50;
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            // Two-byte UTF-8: U+0451 becomes D1 91. No shift above carries a character past 0x7FF,
            // so longer ones are unchanged and their bytes are copied as they stand.
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.append(text.substr(offset, point->length));
        }
        offset += point->length;
    }
    return out;
}

}  // namespace

std::optional<VoicePhase> next_phase(VoicePhase from, VoicePhaseEvent event)
{
    using enum VoicePhase;
    auto among = [&](std::initializer_list<VoicePhase> phases) {
        return std::find(phases.begin(), phases.end(), from) != phases.end();
    };
    // Stays empty when the event has no meaning in the current phase, such as assistant audio
    // while still connecting.
    std::optional<VoicePhase> to;
    switch (event) {
    case VoicePhaseEvent::ready:
        if (from == connecting)
            to = listening;
        break;
    case VoicePhaseEvent::userTranscript:
        if (among({listening, speaking}))
            to = thinking;
        break;
    case VoicePhaseEvent::assistantAudio:
        if (among({listening, thinking}))
            to = speaking;
        break;
    case VoicePhaseEvent::toolActivity:
        // Tool activity while speaking leaves the phase alone.
        if (among({listening, thinking}))
            to = thinking;
        break;
    case VoicePhaseEvent::userSpeechStarted:
        if (from == speaking)
            to = listening;
        break;
    case VoicePhaseEvent::turnFinished:
        if (among({thinking, speaking}))
            to = listening;
        break;
    }
    // Catches tool activity while already thinking, which would otherwise be reported as a change.
    if (to == from)
        return std::nullopt;
    return to;
}

std::optional<VoiceError> voice_error_from_relay(records::VoiceRelayErrorKind kind, std::optional<std::string> message)
{
    using records::VoiceRelayErrorKind;
    switch (kind) {
    case VoiceRelayErrorKind::badFrame:
        return std::nullopt;
    case VoiceRelayErrorKind::budgetExceeded:
        return VoiceError{"You have used up this month's AI budget.", std::move(message),
                          VoiceErrorCode::budgetExceeded};
    case VoiceRelayErrorKind::sessionExpired:
        return VoiceError{"Voice sessions end after 30 minutes.", std::move(message), VoiceErrorCode::sessionExpired};
    // Every other relay error shares one general text; the relay's own message survives as the
    // detail.
    default:
        return VoiceError{"Voice is unavailable right now.", std::move(message), VoiceErrorCode::upstreamError};
    }
}

VoiceError voice_error_from_connect(const std::variant<TooManyRequests, std::string>& failure)
{
    if (std::holds_alternative<TooManyRequests>(failure))
        return {"Another voice session is already running.", std::nullopt, VoiceErrorCode::tooManyRequests};
    return {"Voice is unavailable right now.", std::get<std::string>(failure), VoiceErrorCode::connectionError};
}

void FlushedItemRing::remember(const std::string& item_id)
{
    // A repeated id keeps its old place and is not moved to the young end.
    if (contains(item_id))
        return;
    // Makes room first, so the 33rd distinct id pushes out the oldest one.
    if (ids_.size() == flushed_ring_size)
        ids_.pop_front();
    ids_.push_back(item_id);
}

bool FlushedItemRing::contains(const std::string& item_id) const
{
    return std::find(ids_.begin(), ids_.end(), item_id) != ids_.end();
}

// Only a shortcut that does not parse is an error; the other fields are cut, clamped or reset to
// something usable.
std::expected<NormalisedSettings, std::string> normalise_voice_settings(VoiceSettings settings)
{
    // Trimmed, then lowered, then cut to 12 characters, so outer spaces do not use up the limit: "
    // EN-us " becomes "en-us".
    settings.languageHint =
        std::string(text::first_characters(lower(text::trim_white_space(settings.languageHint)), language_length));
    auto parsed = shortcut_text::parse_shortcut(settings.shortcut);
    if (!parsed)
        return std::unexpected(parsed.error());
    settings.shortcut = parsed->text;
    settings.voice = lower(text::trim_white_space(settings.voice));
    // An unknown voice is cleared, not refused. The comparison needs the lowered name, so "Marin"
    // is accepted as "marin".
    if (std::find(std::begin(known_voices), std::end(known_voices), settings.voice) == std::end(known_voices))
        settings.voice.clear();
    // 3.0 becomes 1.5 and 0.1 becomes 0.25. Infinity and NaN are caught first, because clamp would
    // let NaN through.
    settings.speed = std::isfinite(settings.speed) ? std::clamp(settings.speed, 0.25, 1.5) : 1.0;
    settings.persona = std::string(text::first_characters(text::trim_white_space(settings.persona), persona_length));
    // Takes the hotkey and label from the normalised text that gets stored. This relies on
    // parse_shortcut accepting its own output, as the result is not checked.
    auto again = shortcut_text::parse_shortcut(settings.shortcut);
    return NormalisedSettings{std::move(settings), again->hotkey, again->label};
}

VoiceRuntime::VoiceRuntime()
{
    // The label must be set before idle_status(), which puts it into the message.
    auto parsed = shortcut_text::parse_default("Control+Alt+Space", "default voice shortcut must parse");
    hotkey_ = parsed.hotkey;
    label_ = parsed.label;
    status_ = idle_status();
}

// Reads label_ without locking: the callers hold the lock, except the constructor, where nobody
// else has the object yet.
VoiceStatus VoiceRuntime::idle_status() const
{
    return {true, false, VoicePhase::idle, fmt::format("Tap {} to talk.", label_), std::nullopt, std::nullopt, label_};
}

VoiceStatus VoiceRuntime::status()
{
    std::lock_guard lock(mutex_);
    return status_;
}

platform::Hotkey VoiceRuntime::current_shortcut()
{
    std::lock_guard lock(mutex_);
    return hotkey_;
}

bool VoiceRuntime::is_shortcut(const platform::Hotkey& hotkey)
{
    std::lock_guard lock(mutex_);
    return hotkey == hotkey_;
}

bool VoiceRuntime::running()
{
    std::lock_guard lock(mutex_);
    return slot_ != nullptr;
}

std::variant<VoiceStatus, SessionStart> VoiceRuntime::start()
{
    std::lock_guard lock(mutex_);
    if (slot_)
        return status_;
    slot_ = std::make_shared<SessionInbox>();
    stop_requested_ = false;
    // From here on enter_phase() and finish() calls that carry an earlier number are ignored.
    ++generation_;
    status_ = {true, true, VoicePhase::connecting, "Connecting...", std::nullopt, std::nullopt, label_};
    // The settings are copied, so a commit during the session affects the next start and not this
    // one.
    return SessionStart{slot_, settings_, generation_};
}

VoiceStatus VoiceRuntime::request_stop()
{
    std::lock_guard lock(mutex_);
    if (slot_ && !stop_requested_) {
        stop_requested_ = true;
        // The inbox calls its waker on this thread while the runtime's lock is held, so that waker
        // must not call the runtime. Locks are taken in the order runtime, then inbox. The flag
        // keeps repeated requests from waking the session again.
        slot_->request_stop();
    }
    return status_;
}

void VoiceRuntime::stop_on_user_change(backend_auth::UserCaches& caches)
{
    // The weak pointer keeps the callback from prolonging the runtime's life. The runtime must
    // already be owned by a shared_ptr here, or the pointer is empty and the callback does
    // nothing.
    caches.add([runtime = weak_from_this()] {
        if (auto alive = runtime.lock())
            alive->request_stop();
    });
}

std::shared_ptr<SessionInbox> VoiceRuntime::inbox()
{
    std::lock_guard lock(mutex_);
    return slot_;
}

std::optional<VoiceStatus> VoiceRuntime::enter_phase(std::uint64_t generation, VoicePhase phase)
{
    std::lock_guard lock(mutex_);
    if (generation != generation_)
        return std::nullopt;
    // Any phase other than listening and thinking gets the speaking text, so this is not meant for
    // idle or error.
    std::string message = phase == VoicePhase::listening  ? fmt::format("Listening. Tap {} to end.", label_)
                          : phase == VoicePhase::thinking ? std::string("Thinking...")
                                                          : std::string("Speaking...");
    status_ = {true, true, phase, std::move(message), std::nullopt, std::nullopt, label_};
    return status_;
}

std::optional<VoiceStatus> VoiceRuntime::finish(std::uint64_t generation, std::optional<VoiceError> reason)
{
    std::lock_guard lock(mutex_);
    if (generation != generation_)
        return std::nullopt;
    // A thread blocked in report() holds its own pointer to the inbox, so dropping the slot would
    // not release it; closing the senders does.
    if (slot_)
        slot_->close_senders();
    slot_.reset();
    // An error stays visible as the status after the session is gone, until the next start
    // replaces it.
    if (reason)
        status_ = {true, false, VoicePhase::error, reason->message, reason->detail, reason->code, label_};
    else
        status_ = idle_status();
    return status_;
}

std::pair<platform::Hotkey, bool> VoiceRuntime::hotkey_and_running()
{
    std::lock_guard lock(mutex_);
    // Both values are read under one lock, so they belong to the same moment.
    return {hotkey_, slot_ != nullptr};
}

std::pair<VoiceStatus, bool> VoiceRuntime::commit(NormalisedSettings applied)
{
    std::lock_guard lock(mutex_);
    settings_ = std::move(applied.settings);
    hotkey_ = std::move(applied.hotkey);
    label_ = std::move(applied.label);
    // The idle text names the shortcut and must follow a new label at once. In other phases the
    // status keeps the old label until its next change, so a settings change does not wipe a
    // running or error message.
    bool idle = status_.phase == VoicePhase::idle;
    if (idle)
        status_ = idle_status();
    return {status_, idle};
}

}  // namespace voice
