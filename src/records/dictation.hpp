/*
 * Gives each dictation message a C++ value type and a json_form that ties its JSON keys to its
 * members. DictationPhase is shared by the pushed state event and the status reply, so both spell
 * the phase with the same four texts. The enum gets its form from a free function, while the
 * structs carry theirs as a static member. The types hold data only: nothing here checks a value
 * or links one field to another, so whoever fills a record keeps its fields consistent.
 */
#pragma once
// Dictation events, status reply and the transcription request and reply.
#include <cstdint>
#include <optional>
#include <string>

#include "json/form.hpp"

namespace records {

enum class DictationPhase { idle, recording, transcribing, error };
// An enum cannot hold a static member, so its form is a function. The unnamed type_identity
// argument carries only the type, and it lets argument-dependent lookup find this overload in
// namespace records from code elsewhere.
constexpr auto json_form(std::type_identity<DictationPhase>)
{
    // The texts are matched to no enumerator by name, so keep them in declaration order:
    // "recording" stands second, as DictationPhase::recording does. A new phase needs its text at
    // the same place.
    return json::enumeration<DictationPhase>("idle", "recording", "transcribing", "error");
}

// Payload of `zintra://dictation-insert`.
struct DictationInsertEvent {
    std::uint64_t turn = 0;
    std::string window{};
    std::string text{};

    bool operator==(const DictationInsertEvent&) const = default;

    static constexpr auto json_form = json::record<DictationInsertEvent>(
        "DictationInsertEvent", json::required("turn", &DictationInsertEvent::turn),
        json::required("window", &DictationInsertEvent::window), json::required("text", &DictationInsertEvent::text));
};

// Payload of `zintra://dictation-state`.
struct DictationStateEvent {
    DictationPhase phase = DictationPhase::idle;
    bool locked = false;
    // Absent and empty are different values here: an event without a message does not equal one
    // whose message is "".
    std::optional<std::string> message{};
    std::optional<std::string> text{};

    bool operator==(const DictationStateEvent&) const = default;

    static constexpr auto json_form = json::record<DictationStateEvent>(
        "DictationStateEvent", json::required("phase", &DictationStateEvent::phase),
        json::required("locked", &DictationStateEvent::locked),
        json::optional("message", &DictationStateEvent::message), json::optional("text", &DictationStateEvent::text));
};

struct DictationStatus {
    DictationPhase phase = DictationPhase::idle;
    bool enabled = false;
    bool supported = false;
    bool registered = false;
    std::string shortcut{};
    std::optional<std::string> message{};

    bool operator==(const DictationStatus&) const = default;

    static constexpr auto json_form = json::record<DictationStatus>(
        "DictationStatus", json::required("phase", &DictationStatus::phase),
        json::required("enabled", &DictationStatus::enabled), json::required("supported", &DictationStatus::supported),
        json::required("registered", &DictationStatus::registered),
        json::required("shortcut", &DictationStatus::shortcut), json::optional("message", &DictationStatus::message));
};

// The argument of `dictation_apply_settings`; the front end keeps these.
struct DictationSettings {
    // A default-constructed settings value already carries this shortcut, whereas
    // DictationStatus::shortcut starts empty until it is filled.
    std::string shortcut = "Control+Alt+KeyD";
    std::string language{};
    std::string delivery{};  // "keystrokes" or "paste"; empty pastes
    bool enabled = true;

    bool operator==(const DictationSettings&) const = default;

    // All four fields are listed as defaulted; the other records here list their plain fields as
    // required.
    static constexpr auto json_form =
        json::record<DictationSettings>("DictationSettings", json::defaulted("shortcut", &DictationSettings::shortcut),
                                        json::defaulted("language", &DictationSettings::language),
                                        json::defaulted("delivery", &DictationSettings::delivery),
                                        json::defaulted("enabled", &DictationSettings::enabled));
};

struct TranscriptionAudio {
    std::string data{};
    std::string format{};

    bool operator==(const TranscriptionAudio&) const = default;

    static constexpr auto json_form =
        json::record<TranscriptionAudio>("TranscriptionAudio", json::required("data", &TranscriptionAudio::data),
                                         json::required("format", &TranscriptionAudio::format));
};

// Body of POST /v1/ai/audio/transcriptions.
struct TranscriptionRequest {
    // Held by value, so TranscriptionAudio must be fully defined above this struct.
    TranscriptionAudio inputAudio{};
    std::optional<std::string> language{};

    bool operator==(const TranscriptionRequest&) const = default;

    static constexpr auto json_form = json::record<TranscriptionRequest>(
        "TranscriptionRequest", json::required("inputAudio", &TranscriptionRequest::inputAudio),
        json::optional("language", &TranscriptionRequest::language));
};

struct TranscriptionResponse {
    std::string text{};

    bool operator==(const TranscriptionResponse&) const = default;

    static constexpr auto json_form = json::record<TranscriptionResponse>(
        "TranscriptionResponse", json::required("text", &TranscriptionResponse::text));
};

}  // namespace records
