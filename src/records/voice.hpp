/*
 * Declares the voice records and, beside them, the JSON descriptions the json library handles them
 * by. VoiceControlFrame and VoiceServerFrame are the two directions of the relay conversation,
 * each a variant told apart by its `kind` key; the status and event records carry the results on
 * to the app. Structs hold their description as a static member, while enums and variants, which
 * cannot be given one, have a json_form overload taking std::type_identity. In those overloads
 * names pair with enumerators or alternatives by position, so both lists must change together.
 */
#pragma once
// Voice chat settings and the control frames sent to the voice relay.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "json/form.hpp"

namespace records {

// The argument of `voice_apply_settings`.
struct VoiceSettings {
    std::string languageHint{};
    std::string shortcut = "Control+Alt+Space";
    std::string voice{};
    double speed = 1.0;
    std::string persona{};

    // A speed of NaN makes a record unequal even to itself, since the defaulted comparison uses ==
    // on the double.
    bool operator==(const VoiceSettings&) const = default;

    // All five keys are defaulted rather than required. The fields must stay declared above this
    // line, because the initialiser of a static member sees only the members that precede it.
    static constexpr auto json_form = json::record<VoiceSettings>(
        "VoiceSettings", json::defaulted("languageHint", &VoiceSettings::languageHint),
        json::defaulted("shortcut", &VoiceSettings::shortcut), json::defaulted("voice", &VoiceSettings::voice),
        json::defaulted("speed", &VoiceSettings::speed), json::defaulted("persona", &VoiceSettings::persona));
};

// Of the fields in VoiceSettings only persona has a place in this frame, and here its key is
// required.
struct VoiceConfigFrame {
    std::string persona{};

    bool operator==(const VoiceConfigFrame&) const = default;

    static constexpr auto json_form = json::variant_record<VoiceConfigFrame>(
        "VoiceControlFrame::Config", json::required("persona", &VoiceConfigFrame::persona));
};

// The audio travels as a JSON string, which this record neither decodes nor checks.
// VoiceServerAudioFrame is its counterpart in the other direction and is also tagged "audio"; the
// quoted type names keep the two apart.
struct VoiceAudioFrame {
    std::string data{};

    bool operator==(const VoiceAudioFrame&) const = default;

    static constexpr auto json_form = json::variant_record<VoiceAudioFrame>(
        "VoiceControlFrame::Audio", json::required("data", &VoiceAudioFrame::data));
};

struct VoicePlaybackDoneFrame {
    std::string itemId{};
    // Unsigned, so a negative position cannot be held.
    std::uint64_t playedMs = 0;

    bool operator==(const VoicePlaybackDoneFrame&) const = default;

    // The keys sit beside the tag in one object, for example
    // {"kind":"playbackDone","itemId":"a","playedMs":1200}.
    static constexpr auto json_form = json::variant_record<VoicePlaybackDoneFrame>(
        "VoiceControlFrame::PlaybackDone", json::required("itemId", &VoicePlaybackDoneFrame::itemId),
        json::required("playedMs", &VoicePlaybackDoneFrame::playedMs));
};

// The tag is the whole message, so two stop frames are equal whatever their origin.
struct VoiceStopFrame {
    bool operator==(const VoiceStopFrame&) const = default;

    static constexpr auto json_form = json::variant_record<VoiceStopFrame>("VoiceControlFrame::Stop");
};

// The frames sent to the voice relay (its client frames), tagged by `kind`:
// "config", "audio", "playbackDone" or "stop".
using VoiceControlFrame = std::variant<VoiceConfigFrame, VoiceAudioFrame, VoicePlaybackDoneFrame, VoiceStopFrame>;
constexpr auto json_form(std::type_identity<VoiceControlFrame>)
{
    // The names carry no type, so position links them: the third name, "playbackDone", belongs to
    // the third alternative, VoicePlaybackDoneFrame. Reordering the variant alone would put frames
    // under the wrong kind.
    return json::internally_tagged<VoiceControlFrame>("VoiceControlFrame", "kind", json::alternative("config"),
                                                      json::alternative("audio"), json::alternative("playbackDone"),
                                                      json::alternative("stop"));
}

enum class VoicePhase { idle, connecting, listening, thinking, speaking, error };
constexpr auto json_form(std::type_identity<VoicePhase>)
{
    // A new phase needs its name at the same place in this list: `thinking` is the fourth
    // enumerator and "thinking" the fourth name. No fallback is set, unlike for
    // VoiceRelayErrorKind.
    return json::enumeration<VoicePhase>("idle", "connecting", "listening", "thinking", "speaking", "error");
}

// Shares three names with VoiceRelayErrorKind but orders them differently, so convert by name and
// not by number: upstreamError is 3 here and 1 there.
enum class VoiceErrorCode { tooManyRequests, budgetExceeded, sessionExpired, upstreamError, connectionError };
constexpr auto json_form(std::type_identity<VoiceErrorCode>)
{
    return json::enumeration<VoiceErrorCode>("tooManyRequests", "budgetExceeded", "sessionExpired", "upstreamError",
                                             "connectionError");
}

// The voice runtime's snapshot, returned by the voice commands.
struct VoiceStatus {
    // A default-built snapshot says ready but not running, in phase idle.
    bool ready = true;
    bool running = false;
    VoicePhase phase = VoicePhase::idle;
    std::string message{};
    std::optional<std::string> detail{};
    // Nothing here ties a code to VoicePhase::error, so whoever builds the snapshot has to keep
    // phase and code in step.
    std::optional<VoiceErrorCode> code{};
    // VoiceSettings::shortcut has a built-in value and this field has none, so it shows a shortcut
    // only when the builder copies one in.
    std::string shortcut{};

    bool operator==(const VoiceStatus&) const = default;

    static constexpr auto json_form = json::record<VoiceStatus>(
        "VoiceStatus", json::required("ready", &VoiceStatus::ready), json::required("running", &VoiceStatus::running),
        json::required("phase", &VoiceStatus::phase), json::required("message", &VoiceStatus::message),
        json::optional("detail", &VoiceStatus::detail), json::optional("code", &VoiceStatus::code),
        json::required("shortcut", &VoiceStatus::shortcut));
};

// Payload of `zintra://voice-capture-status`, built from a `VoiceStatus`.
struct VoiceCaptureStatusEvent {
    // Holds what VoiceStatus calls phase, under the key `kind`. The fields ready, running and
    // shortcut have no counterpart in the event.
    VoicePhase kind = VoicePhase::idle;
    std::string message{};
    std::optional<std::string> detail{};
    std::optional<VoiceErrorCode> code{};

    bool operator==(const VoiceCaptureStatusEvent&) const = default;

    static constexpr auto json_form = json::record<VoiceCaptureStatusEvent>(
        "VoiceCaptureStatusEvent", json::required("kind", &VoiceCaptureStatusEvent::kind),
        json::required("message", &VoiceCaptureStatusEvent::message),
        json::optional("detail", &VoiceCaptureStatusEvent::detail),
        json::optional("code", &VoiceCaptureStatusEvent::code));
};

// Payload of `zintra://voice-audio`: one chunk of the assistant's speech.
struct VoiceAudioEvent {
    // A plain required string, while VoiceServerAudioFrame::itemId is optional, so code that turns
    // a frame into this event must decide what to put here when the frame has none.
    std::string itemId{};
    std::string data{};

    bool operator==(const VoiceAudioEvent&) const = default;

    static constexpr auto json_form =
        json::record<VoiceAudioEvent>("VoiceAudioEvent", json::required("itemId", &VoiceAudioEvent::itemId),
                                      json::required("data", &VoiceAudioEvent::data));
};

enum class ChatRole { user, assistant };
constexpr auto json_form(std::type_identity<ChatRole>) { return json::enumeration<ChatRole>("user", "assistant"); }

enum class ToolRunStatus { running, done, error };
constexpr auto json_form(std::type_identity<ToolRunStatus>)
{
    return json::enumeration<ToolRunStatus>("running", "done", "error");
}

// A kind this version does not know reads as `unknown`.
enum class VoiceRelayErrorKind { budgetExceeded, upstreamError, sessionExpired, badFrame, unknown };
constexpr auto json_form(std::type_identity<VoiceRelayErrorKind>)
{
    // The fallback value also has a name of its own, so a literal "unknown" and an unfamiliar name
    // end up as the same enumerator.
    return json::enumeration<VoiceRelayErrorKind>("budgetExceeded", "upstreamError", "sessionExpired", "badFrame",
                                                  "unknown")
        .with_fallback(VoiceRelayErrorKind::unknown);
}

struct VoiceReadyFrame {
    std::string voice{};
    std::string model{};

    bool operator==(const VoiceReadyFrame&) const = default;

    static constexpr auto json_form = json::variant_record<VoiceReadyFrame>(
        "VoiceServerFrame::Ready", json::required("voice", &VoiceReadyFrame::voice),
        json::required("model", &VoiceReadyFrame::model));
};

struct VoiceServerAudioFrame {
    std::string data{};
    // Can be absent, whereas VoicePlaybackDoneFrame requires an itemId, so a report on this audio
    // cannot count on finding its id here.
    std::optional<std::string> itemId{};

    bool operator==(const VoiceServerAudioFrame&) const = default;

    static constexpr auto json_form = json::variant_record<VoiceServerAudioFrame>(
        "VoiceServerFrame::Audio", json::required("data", &VoiceServerAudioFrame::data),
        json::optional("itemId", &VoiceServerAudioFrame::itemId));
};

// Also the payload of `zintra://voice-transcript`, written as it came.
struct VoiceTranscriptFrame {
    ChatRole role = ChatRole::user;
    std::string text{};
    // `final` is a keyword only in certain places of the grammar, so it can name a field and match
    // its JSON key.
    bool final = false;

    bool operator==(const VoiceTranscriptFrame&) const = default;

    static constexpr auto json_form = json::variant_record<VoiceTranscriptFrame>(
        "VoiceServerFrame::Transcript", json::required("role", &VoiceTranscriptFrame::role),
        json::required("text", &VoiceTranscriptFrame::text), json::required("final", &VoiceTranscriptFrame::final));
};

struct VoiceSpeechStartedFrame {
    std::optional<std::string> itemId{};

    bool operator==(const VoiceSpeechStartedFrame&) const = default;

    static constexpr auto json_form = json::variant_record<VoiceSpeechStartedFrame>(
        "VoiceServerFrame::SpeechStarted", json::optional("itemId", &VoiceSpeechStartedFrame::itemId));
};

// Also the payload of `zintra://voice-tool`, written as it came.
struct VoiceToolFrame {
    std::string name{};
    // The three states share one frame type, so a reader must look at status to tell a tool's
    // start from its end.
    ToolRunStatus status = ToolRunStatus::running;

    bool operator==(const VoiceToolFrame&) const = default;

    static constexpr auto json_form =
        json::variant_record<VoiceToolFrame>("VoiceServerFrame::Tool", json::required("name", &VoiceToolFrame::name),
                                             json::required("status", &VoiceToolFrame::status));
};

// Without fields, so the frame says that something is done but not which item it concerns.
struct VoiceDoneFrame {
    bool operator==(const VoiceDoneFrame&) const = default;

    static constexpr auto json_form = json::variant_record<VoiceDoneFrame>("VoiceServerFrame::Done");
};

struct VoiceErrorFrame {
    // The variant's tag already uses the key `kind`, so the error's own kind needs a different
    // one. The fallback covers an unfamiliar name; the key itself is still listed as required.
    VoiceRelayErrorKind errorKind = VoiceRelayErrorKind::unknown;
    // Optional here but a plain string in VoiceStatus, so a status built from this frame needs a
    // text of its own when the relay gives none.
    std::optional<std::string> message{};

    bool operator==(const VoiceErrorFrame&) const = default;

    static constexpr auto json_form = json::variant_record<VoiceErrorFrame>(
        "VoiceServerFrame::Error", json::required("errorKind", &VoiceErrorFrame::errorKind),
        json::optional("message", &VoiceErrorFrame::message));
};

// A frame of a kind this version does not know; its keys are ignored.
struct VoiceUnknownFrame {
    // The kind that arrived is not kept, so two unknown frames of different kinds compare equal.
    bool operator==(const VoiceUnknownFrame&) const = default;

    static constexpr auto json_form = json::variant_record<VoiceUnknownFrame>("VoiceServerFrame::Unknown");
};

// The frames the voice relay sends, tagged by `kind`.
using VoiceServerFrame =
    std::variant<VoiceReadyFrame, VoiceServerAudioFrame, VoiceTranscriptFrame, VoiceSpeechStartedFrame, VoiceToolFrame,
                 VoiceDoneFrame, VoiceErrorFrame, VoiceUnknownFrame>;
constexpr auto json_form(std::type_identity<VoiceServerFrame>)
{
    // Seven named kinds and then the catch-all pair by position with the eight alternatives, so
    // VoiceUnknownFrame must stay last, beside json::catch_all(). A new kind goes before it in
    // both lists.
    return json::internally_tagged<VoiceServerFrame>(
        "VoiceServerFrame", "kind", json::alternative("ready"), json::alternative("audio"),
        json::alternative("transcript"), json::alternative("speechStarted"), json::alternative("tool"),
        json::alternative("done"), json::alternative("error"), json::catch_all());
}

}  // namespace records
