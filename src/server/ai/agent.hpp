#pragma once
// The agent loop of one chat turn: it streams a completion, relays its text as
// delta events, and at tool calls commits the text so far and shows a step per
// call; workspace tools run at once, desktop tools wait for the program's tool
// result (a deferred one ends the turn). Then it asks again with the results,
// until the model answers without tools. The turn always ends with exactly one
// done, canceled or error event.
#include "records/chat_stream.hpp"
#include "server/ai/ai_store.hpp"
#include "server/ai/conversation.hpp"
#include "server/ai/provider.hpp"
#include "server/ai/settings.hpp"
#include "server/ai/streams.hpp"
#include "server/ai/tools.hpp"
#include "server/attachments/attachments.hpp"

namespace server_ai {

// "This month's assistant budget on this server is used up."
inline constexpr std::string_view budget_used_text =
    "This month's assistant budget on this server is used up. It starts again next month.";

records::ChatErrorKind chat_error_kind(FailureKind kind);

class Agent {
public:
    Agent(Provider& provider, const AiSettings& settings, WorkspaceTools& tools, AiStore& store,
          server_attachments::Attachments& attachments);

    void run(StreamControl& control, const records::ChatStreamRequest& request);

private:
    // The messages the turn begins with, or the error event that ends it first.
    std::expected<json::Value, std::string> opening(const StreamControl& control,
                                                    const records::ChatStreamRequest& request);
    // What the files attached to the latest question give the model: the user's own
    // documents' text, and their pictures when the model sees pictures.
    AttachedContents attached_contents(const std::string& user_id, const records::ChatStreamRequest& request,
                                       bool vision);
    // The output of one call, or none when the turn ends while it waits.
    std::optional<std::string> carry_out(StreamControl& control, const ToolCall& call, bool& deferred);

    Provider& provider_;
    const AiSettings& settings_;
    WorkspaceTools& tools_;
    AiStore& store_;
    server_attachments::Attachments& attachments_;
};

}  // namespace server_ai
