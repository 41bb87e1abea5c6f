/*
 * Models a chat stream in both directions: the events that come in and the request bodies that go
 * out. Each event is its own struct, and BackendStreamEvent joins them in a variant whose JSON tag
 * selects the struct to fill. Events carry an id beside their own data, so a receiver can match
 * them to a chat. The structs do not hold the tag themselves, so an event has to be written
 * through the variant for its kind to appear.
 */
#pragma once
// The events of a streamed chat answer, read from the AI service and written
// back out as the payload of `zintra://chat-stream`.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "records/chat.hpp"
#include "json/form.hpp"
#include "json/value.hpp"

namespace records {

// The names in the form below are matched to these enumerators by position, so a new kind must be
// inserted at the same place in both lists.
enum class ChatErrorKind { invalid_key, rate_limit, network, other };
// An enum cannot hold a static json_form member as the structs do, so the form is a free function.
// The type_identity parameter carries only the type, and lets argument-dependent lookup find the
// function in this namespace.
constexpr auto json_form(std::type_identity<ChatErrorKind>)
{
    return json::enumeration<ChatErrorKind>("invalid_key", "rate_limit", "network", "other");
}

struct ChatDeltaEvent {
    std::string id{};
    std::string text{};

    bool operator==(const ChatDeltaEvent&) const = default;

    static constexpr auto json_form =
        json::variant_record<ChatDeltaEvent>("BackendStreamEvent::Delta", json::required("id", &ChatDeltaEvent::id),
                                             json::required("text", &ChatDeltaEvent::text));
};

// The service spells a tool's identity in several ways and the front end
// looks for it in all of them, so every key beside the named ones is kept in
// `extra_fields` and written back out after them, in key order.
struct ChatToolEvent {
    std::string id{};
    std::optional<std::string> name{};
    std::optional<std::string> toolName{};
    std::optional<std::string> message{};
    // Any JSON value fits here and in function, so a plain name and a whole object can both be
    // kept without a separate type.
    std::optional<json::Value> tool{};
    std::optional<json::Value> function{};
    // Starts as an empty object and not as null, so it is a valid holder of keys even when nothing
    // extra arrives. It takes part in the comparison, so two events differing only in an unnamed
    // key are unequal.
    json::Value extra_fields = json::Value::object();

    bool operator==(const ChatToolEvent&) const = default;

    // The spelling tool_name fills toolName and so does not belong among the extra fields. Giving
    // a further key its own member also moves it out of extra_fields, which affects code that
    // looks for it there.
    static constexpr auto json_form = json::variant_record<ChatToolEvent>(
        "BackendStreamEvent::Tool", json::required("id", &ChatToolEvent::id),
        json::optional("name", &ChatToolEvent::name),
        json::optional("toolName", &ChatToolEvent::toolName).also_accepts("tool_name"),
        json::optional("message", &ChatToolEvent::message), json::optional("tool", &ChatToolEvent::tool),
        json::optional("function", &ChatToolEvent::function), json::rest(&ChatToolEvent::extra_fields));
};

struct ChatStepEvent {
    std::string id{};
    std::string text{};
    std::optional<std::string> tool{};
    std::optional<std::string> args{};  // JSON text, not parsed here

    bool operator==(const ChatStepEvent&) const = default;

    static constexpr auto json_form = json::variant_record<ChatStepEvent>(
        "BackendStreamEvent::Step", json::required("id", &ChatStepEvent::id),
        json::required("text", &ChatStepEvent::text), json::optional("tool", &ChatStepEvent::tool),
        json::optional("args", &ChatStepEvent::args));
};

// Has the same shape as the done and canceled events. They stay separate types so that a visitor
// can tell them apart by type; in JSON only the tag differs.
struct ChatCommitEvent {
    std::string id{};

    bool operator==(const ChatCommitEvent&) const = default;

    static constexpr auto json_form =
        json::variant_record<ChatCommitEvent>("BackendStreamEvent::Commit", json::required("id", &ChatCommitEvent::id));
};

struct ChatDoneEvent {
    std::string id{};

    bool operator==(const ChatDoneEvent&) const = default;

    static constexpr auto json_form =
        json::variant_record<ChatDoneEvent>("BackendStreamEvent::Done", json::required("id", &ChatDoneEvent::id));
};

struct ChatCanceledEvent {
    std::string id{};

    bool operator==(const ChatCanceledEvent&) const = default;

    static constexpr auto json_form = json::variant_record<ChatCanceledEvent>(
        "BackendStreamEvent::Canceled", json::required("id", &ChatCanceledEvent::id));
};

struct ChatIdsEvent {
    std::string id{};
    // Required, so an event that names no tasks has to say so with an empty list.
    std::vector<TaskIdRef> tasks{};

    bool operator==(const ChatIdsEvent&) const = default;

    static constexpr auto json_form =
        json::variant_record<ChatIdsEvent>("BackendStreamEvent::Ids", json::required("id", &ChatIdsEvent::id),
                                           json::required("tasks", &ChatIdsEvent::tasks));
};

struct ChatNoteIdsEvent {
    std::string id{};
    std::vector<NoteIdRef> notes{};

    bool operator==(const ChatNoteIdsEvent&) const = default;

    static constexpr auto json_form = json::variant_record<ChatNoteIdsEvent>(
        "BackendStreamEvent::NoteIds", json::required("id", &ChatNoteIdsEvent::id),
        json::required("notes", &ChatNoteIdsEvent::notes));
};

struct ChatErrorEvent {
    std::string id{};
    // Starts at the least specific kind, so a locally built error claims no particular cause until
    // one is set.
    ChatErrorKind errorKind = ChatErrorKind::other;
    std::string message{};

    bool operator==(const ChatErrorEvent&) const = default;

    static constexpr auto json_form = json::variant_record<ChatErrorEvent>(
        "BackendStreamEvent::Error", json::required("id", &ChatErrorEvent::id),
        json::required("errorKind", &ChatErrorEvent::errorKind), json::required("message", &ChatErrorEvent::message));
};

// One event of the chat stream, internally tagged by `kind`; the tool event
// answers to four spellings and is written as "tool".
using BackendStreamEvent = std::variant<ChatDeltaEvent, ChatToolEvent, ChatStepEvent, ChatCommitEvent, ChatDoneEvent,
                                        ChatCanceledEvent, ChatIdsEvent, ChatNoteIdsEvent, ChatErrorEvent>;
// The alternatives name no types, so they pair with the variant's members by position; reordering
// one list alone would attach tags to the wrong structs. For example, {"kind": "tool_use", "id":
// "a"} becomes a ChatToolEvent and is written back with kind "tool".
constexpr auto json_form(std::type_identity<BackendStreamEvent>)
{
    return json::internally_tagged<BackendStreamEvent>(
        "BackendStreamEvent", "kind", json::alternative("delta"),
        json::alternative("tool", "tool_call", "tool_start", "tool_use"), json::alternative("step"),
        json::alternative("commit"), json::alternative("done"), json::alternative("canceled"), json::alternative("ids"),
        json::alternative("note_ids"), json::alternative("error"));
}

// The bodies the program sends to the AI service for a chat: the streamed
// chat request, the stop request and a tool's result.
struct ChatStreamRequest {
    std::vector<records::ChatTurn> history{};
    std::string dynamicContext{};
    std::optional<std::string> focusContext{};
    // Starts on, while agentTerminalArmed starts off. Both keys are required in the form, so they
    // are sent even when left at these values.
    bool toolActivityEvents = true;
    std::vector<records::TaskIdRef> recentTaskIds{};
    std::vector<records::NoteIdRef> recentNoteIds{};
    bool agentTerminalArmed = false;
    std::optional<std::string> model{};
    std::optional<std::string> locale{};

    bool operator==(const ChatStreamRequest&) const = default;

    // An absent focusContext is sent as null, whereas an absent model or locale carries no such
    // marking. Keep that difference when adding optional members, since a null and a missing key
    // are distinct in JSON.
    static constexpr auto json_form = json::record<ChatStreamRequest>(
        "ChatStreamRequest", json::required("history", &ChatStreamRequest::history),
        json::required("dynamicContext", &ChatStreamRequest::dynamicContext),
        json::optional("focusContext", &ChatStreamRequest::focusContext).null_when_absent(),
        json::required("toolActivityEvents", &ChatStreamRequest::toolActivityEvents),
        json::required("recentTaskIds", &ChatStreamRequest::recentTaskIds),
        json::required("recentNoteIds", &ChatStreamRequest::recentNoteIds),
        json::required("agentTerminalArmed", &ChatStreamRequest::agentTerminalArmed),
        json::optional("model", &ChatStreamRequest::model), json::optional("locale", &ChatStreamRequest::locale));
};

// Has no comparison operator, unlike the chat request above, so comparing two stop requests means
// comparing their streamId members.
struct ChatStopRequest {
    std::string streamId{};

    static constexpr auto json_form =
        json::record<ChatStopRequest>("ChatStopRequest", json::required("streamId", &ChatStopRequest::streamId));
};

struct ChatToolResultRequest {
    std::string streamId;
    std::string kind;
    std::optional<std::string> output;
    // An exit code of 0 is a real result, so test whether a value is present and not whether it is
    // nonzero.
    std::optional<std::int64_t> exitCode;

    static constexpr auto json_form = json::record<ChatToolResultRequest>(
        "ChatToolResultRequest", json::required("streamId", &ChatToolResultRequest::streamId),
        json::required("kind", &ChatToolResultRequest::kind), json::optional("output", &ChatToolResultRequest::output),
        json::optional("exitCode", &ChatToolResultRequest::exitCode));
};

}  // namespace records
