/*
 * Declares the names under which events reach the pages, and the value types for several of their
 * payloads and for the note save reply. A sender picks a constant from event_names and a payload
 * struct whose json_form ties JSON keys to members; nothing in the types binds a name to its
 * payload, so that pairing rests on the comments above the structs. Enums get their JSON texts
 * from json_form functions, one overload per enum. Optional members mark what only some events
 * carry, and the sender has to set those that suit the chosen kind or stage.
 */
#pragma once
// Event payloads sent to every window, and small command replies shared by
// several subsystems.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "json/form.hpp"

namespace records {

// Every event the native side emits to the pages, each name declared here once;
// the bridge contract lists `all` for the front end's tests.
namespace event_names {
// These are inline constexpr, so every source file that includes the header shares one definition.
// The views point at string literals, which live for the whole program, so they may be kept
// without copying.
inline constexpr std::string_view workspace_changed = "zintra://workspace-changed";
inline constexpr std::string_view note_collab = "zintra://note-collab";
inline constexpr std::string_view quick_shown = "zintra://quick-shown";
inline constexpr std::string_view quick_hidden = "zintra://quick-hidden";
inline constexpr std::string_view notification_shown = "zintra://notification-shown";
inline constexpr std::string_view notification_hidden = "zintra://notification-hidden";
inline constexpr std::string_view chat_stream = "zintra://chat-stream";
inline constexpr std::string_view terminal = "zintra://terminal";
inline constexpr std::string_view agent_command_output = "zintra://agent-command-output";
inline constexpr std::string_view focus_state_changed = "zintra://focus-state-changed";
inline constexpr std::string_view focus_guard_nudge = "zintra://focus-guard-nudge";
inline constexpr std::string_view focus_shield_engaged = "zintra://focus-shield-engaged";
inline constexpr std::string_view focus_shield_released = "zintra://focus-shield-released";

inline constexpr std::string_view dictation_state = "zintra://dictation-state";
inline constexpr std::string_view dictation_insert = "zintra://dictation-insert";
inline constexpr std::string_view voice_capture_status = "zintra://voice-capture-status";
inline constexpr std::string_view voice_audio = "zintra://voice-audio";
inline constexpr std::string_view voice_transcript = "zintra://voice-transcript";
inline constexpr std::string_view voice_tool = "zintra://voice-tool";
inline constexpr std::string_view voice_flush = "zintra://voice-flush";
inline constexpr std::string_view update_download = "zintra://update-download";

// The element type and the size are deduced from the list, at present 21 views. A new constant
// does not join by itself: it has to be added here by hand, or code that walks `all` will not see
// it. The order differs from the declarations above, so do not rely on an index matching them.
inline constexpr std::array all{workspace_changed,   note_collab,          quick_shown,           quick_hidden,
                                notification_shown,  notification_hidden,  chat_stream,           terminal,
                                dictation_state,     dictation_insert,     voice_capture_status,  voice_audio,
                                voice_transcript,    voice_tool,           voice_flush,           focus_state_changed,
                                focus_guard_nudge,   focus_shield_engaged, focus_shield_released, update_download,
                                agent_command_output};
}  // namespace event_names

// Payload of `zintra://workspace-changed`.
struct WorkspaceChangedEvent {
    std::string collection{};
    // Absent when no single object is named; an empty string would be a different value, both to
    // operator== and to has_value().
    std::optional<std::string> objectId{};
    // Plain text rather than an enum, so the compiler does not catch a misspelt operation.
    std::string op{};

    bool operator==(const WorkspaceChangedEvent&) const = default;

    static constexpr auto json_form = json::record<WorkspaceChangedEvent>(
        "WorkspaceChangedEvent", json::required("collection", &WorkspaceChangedEvent::collection),
        json::optional("objectId", &WorkspaceChangedEvent::objectId), json::required("op", &WorkspaceChangedEvent::op));
};

enum class TerminalEventKind { output, exit, activity, finished };
// Overloads of json_form differ only in their type_identity argument, which is how one function
// name serves each enum in this namespace.
constexpr auto json_form(std::type_identity<TerminalEventKind>)
{
    // Four texts for four enumerators, in the same order. Swapping two enumerators without
    // swapping their texts would change what goes over the wire while the code still compiles.
    return json::enumeration<TerminalEventKind>("output", "exit", "activity", "finished");
}

// Payload of `zintra://terminal`.
struct TerminalEvent {
    std::string paneId{};
    // A default-constructed event counts as output, so the other three kinds must be set
    // explicitly.
    TerminalEventKind kind = TerminalEventKind::output;
    std::optional<std::string> data{};
    // Unsigned, so a negative code changes when stored: -1 becomes 4294967295. Zero is a real
    // value and differs from an absent code.
    std::optional<std::uint32_t> code{};
    // Has three states. Testing the optional itself only asks whether a value is present, so an
    // event holding false would pass `if (event.busy)`; read the contained value to learn the
    // state.
    std::optional<bool> busy{};

    bool operator==(const TerminalEvent&) const = default;

    static constexpr auto json_form = json::record<TerminalEvent>(
        "TerminalEvent", json::required("paneId", &TerminalEvent::paneId), json::required("kind", &TerminalEvent::kind),
        json::optional("data", &TerminalEvent::data), json::optional("code", &TerminalEvent::code),
        json::optional("busy", &TerminalEvent::busy));
};

// Payload of `zintra://agent-command-output`: what an approved command printed
// since the last event, while it runs, under its approval id.
struct AgentCommandOutputEvent {
    std::string id{};
    std::string text{};

    // Compares id and text, so two successive pieces of output with the same text under one id are
    // equal. Equality therefore cannot serve to detect a repeated delivery.
    bool operator==(const AgentCommandOutputEvent&) const = default;

    static constexpr auto json_form = json::record<AgentCommandOutputEvent>(
        "AgentCommandOutputEvent", json::required("id", &AgentCommandOutputEvent::id),
        json::required("text", &AgentCommandOutputEvent::text));
};

enum class UpdateDownloadStage { started, progress, finished };
constexpr auto json_form(std::type_identity<UpdateDownloadStage>)
{
    // The order follows UpdateDownloadStage: "started", "progress", "finished".
    return json::enumeration<UpdateDownloadStage>("started", "progress", "finished");
}

// Payload of `zintra://update-download`, sent to the window that asked for the
// download under the id it gave: the size once known, then each piece.
struct UpdateDownloadEvent {
    std::string id{};
    UpdateDownloadStage stage = UpdateDownloadStage::started;
    // Stays absent while the size is not known, so a receiver must check for it before working out
    // a share of the whole.
    std::optional<std::uint64_t> contentLength{};
    // The length of one piece, not a running total: with a contentLength of 1000, pieces of 400
    // and 600 have to be added up by the receiver to reach the full size.
    std::optional<std::uint64_t> chunkLength{};

    bool operator==(const UpdateDownloadEvent&) const = default;

    static constexpr auto json_form =
        json::record<UpdateDownloadEvent>("UpdateDownloadEvent", json::required("id", &UpdateDownloadEvent::id),
                                          json::required("stage", &UpdateDownloadEvent::stage),
                                          json::optional("contentLength", &UpdateDownloadEvent::contentLength),
                                          json::optional("chunkLength", &UpdateDownloadEvent::chunkLength));
};

enum class NoteCollabKind { reset, frame, closed };
constexpr auto json_form(std::type_identity<NoteCollabKind>)
{
    return json::enumeration<NoteCollabKind>("reset", "frame", "closed");
}

// Payload of `zintra://note-collab`; `data` is padded standard Base64, only with frames.
struct NoteCollabEvent {
    std::string noteId{};
    // Starts as frame, which is the second enumerator, not the first. A reset or closed event must
    // set its kind.
    NoteCollabKind kind = NoteCollabKind::frame;
    // Base64 turns each three bytes into four characters and pads the last group, so a 5-byte
    // frame becomes 8 characters ending in one "=".
    std::optional<std::string> data{};

    bool operator==(const NoteCollabEvent&) const = default;

    static constexpr auto json_form = json::record<NoteCollabEvent>(
        "NoteCollabEvent", json::required("noteId", &NoteCollabEvent::noteId),
        json::required("kind", &NoteCollabEvent::kind), json::optional("data", &NoteCollabEvent::data));
};

enum class NoteSaveStatus { savedLocally, synced, conflict };
constexpr auto json_form(std::type_identity<NoteSaveStatus>)
{
    // These texts match the enumerators' spelling, including the capital in "savedLocally", and
    // must keep their order.
    return json::enumeration<NoteSaveStatus>("savedLocally", "synced", "conflict");
}

// The reply of `note_save`.
struct NoteSaveResult {
    // An untouched result reads as saved locally, so code that reaches synced or conflict has to
    // say so.
    NoteSaveStatus status = NoteSaveStatus::savedLocally;
    // Optional separately from status: the type does not force an id to accompany a conflict, so
    // readers should check for its presence.
    std::optional<std::string> conflictCopyId{};

    bool operator==(const NoteSaveResult&) const = default;

    static constexpr auto json_form =
        json::record<NoteSaveResult>("NoteSaveResult", json::required("status", &NoteSaveResult::status),
                                     json::optional("conflictCopyId", &NoteSaveResult::conflictCopyId));
};

}  // namespace records
