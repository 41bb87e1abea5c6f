#pragma once
// The chat request as the front end's arguments make it.
#include <optional>
#include <string>
#include <vector>

#include "records/chat.hpp"
#include "records/chat_stream.hpp"
#include "json/form.hpp"

namespace ai_chat {

using records::ChatStopRequest;
using records::ChatStreamRequest;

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
