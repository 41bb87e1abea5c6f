#pragma once
// The tools the assistant is offered. The workspace tools run here, on the
// user's own records; the desktop tools (the agent terminal, the file tools and
// the shell proposal) are carried out by the user's program, which answers with
// a tool result.
#include <string>
#include <string_view>
#include <vector>

#include "records/chat.hpp"
#include "server/ai/ai_store.hpp"
#include "server/ai/provider.hpp"
#include "server/workspace/workspace.hpp"
#include "json/value.hpp"

namespace server_ai {

// The function tools in the chat-completions form.
json::Value tool_definitions();

bool is_desktop_tool(std::string_view name);

// A short caption for the step that shows the call.
std::string step_caption(std::string_view name);

struct ToolOutcome {
    std::string output;  // what the model reads back
    std::vector<records::TaskIdRef> tasks;  // the records the call touched
    std::vector<records::NoteIdRef> notes;
};

class WorkspaceTools {
public:
    WorkspaceTools(server_workspace::Workspace& workspace, AiStore& store);

    // Runs a workspace tool for the user; a failure is told to the model as its output.
    ToolOutcome run(const std::string& user_id, const ToolCall& call);

private:
    server_workspace::Workspace& workspace_;
    AiStore& store_;
};

}  // namespace server_ai
