#include "agent_terminal/chat_results.hpp"

#include <cstdio>

#include "ai_chat/tool_results.hpp"

namespace agent_terminal {

void post_result(const command::AppHandle& app, std::string_view stream_id, std::string text)
{
    if (!app.state)
        return;
    auto posted = ai_chat::post_tool_result(*app.state, std::string(stream_id), std::move(text));
    if (!posted)
        std::fprintf(stderr, "agent terminal: could not post result to backend: %s\n", posted.error().c_str());
}

void post_deferral(const command::AppHandle& app, std::string_view stream_id)
{
    if (!app.state)
        return;
    auto posted = ai_chat::post_tool_deferred(*app.state, std::string(stream_id));
    if (!posted)
        std::fprintf(stderr, "agent terminal: could not post deferral to backend: %s\n", posted.error().c_str());
}

}  // namespace agent_terminal
