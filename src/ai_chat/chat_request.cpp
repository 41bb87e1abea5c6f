/*
 * Fills the request by moving each field out of arguments taken by value, so a caller that moves
 * its own in pays for no copy of the history.
 */
#include "ai_chat/chat_request.hpp"

#include "text/white_space.hpp"

namespace ai_chat {
namespace {

std::optional<std::string> unless_blank(std::optional<std::string> text)
{
    // Presence is tested first because `*text` needs a value. Two spaces become absent, while a
    // name with spaces around it keeps them.
    if (text && text::is_blank(*text))
        return std::nullopt;
    return text;
}

}  // namespace

ChatStreamRequest build_chat_stream_request(ChatStreamArguments arguments)
{
    ChatStreamRequest request;
    request.history = std::move(arguments.history);
    request.dynamicContext = std::move(arguments.dynamicContext);
    request.focusContext = std::move(arguments.focusContext);
    // An absent list and an empty one give the same request.
    request.recentTaskIds = std::move(arguments.recentTaskIds).value_or(std::vector<records::TaskIdRef>{});
    request.recentNoteIds = std::move(arguments.recentNoteIds).value_or(std::vector<records::NoteIdRef>{});
    request.agentTerminalArmed = arguments.agentTerminalArmed.value_or(false);
    request.model = unless_blank(std::move(arguments.model));
    request.locale = unless_blank(std::move(arguments.locale));
    return request;
}

}  // namespace ai_chat
