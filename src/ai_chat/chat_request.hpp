#pragma once
// The bodies the chat sends to the AI service: the streamed chat request and
// the stop request.
#include <optional>
#include <string>
#include <vector>

#include "records/chat.hpp"
#include "json/form.hpp"

namespace ai_chat {

struct ChatStreamRequest {
    std::vector<records::ChatTurn> history{};
    std::string dynamicContext{};
    std::optional<std::string> focusContext{};
    bool toolActivityEvents = true;
    std::vector<records::TaskIdRef> recentTaskIds{};
    std::vector<records::NoteIdRef> recentNoteIds{};
    bool agentTerminalArmed = false;
    std::optional<std::string> model{};
    std::optional<std::string> locale{};

    bool operator==(const ChatStreamRequest&) const = default;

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

struct ChatStopRequest {
    std::string streamId{};

    static constexpr auto json_form =
        json::record<ChatStopRequest>("ChatStopRequest", json::required("streamId", &ChatStopRequest::streamId));
};

// The arguments of `chat_stream` as the front end gives them.
struct ChatStreamArguments {
    std::string dynamicContext;
    std::optional<std::string> focusContext;
    std::vector<records::ChatTurn> history;
    std::optional<std::vector<records::TaskIdRef>> recentTaskIds;
    std::optional<std::vector<records::NoteIdRef>> recentNoteIds;
    std::optional<bool> agentTerminalArmed;
    std::optional<std::string> model;
    std::optional<std::string> locale;
};

// Absent lists become empty, an absent flag false; a model or locale that is
// empty or only white space is left out, any other is sent as given.
ChatStreamRequest build_chat_stream_request(ChatStreamArguments arguments);

}  // namespace ai_chat
