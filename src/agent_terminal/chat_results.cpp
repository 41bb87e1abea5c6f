/*
 * Hands a tool's result, or its deferral, to ai_chat for the turn named by the stream id; neither
 * function returns a failure, so callers go on the same way.
 */
#include "agent_terminal/chat_results.hpp"

#include <cstdio>

#include <fmt/format.h>

#include "ai_chat/tool_results.hpp"

namespace agent_terminal {

void post_result(const command::AppHandle& app, std::string_view tool, std::string_view stream_id, std::string text)
{
    // Without app state the text is dropped, with no line on standard error.
    if (!app.state)
        return;
    auto posted = ai_chat::post_tool_result(*app.state, std::string(stream_id), std::move(text));
    if (!posted)
        fmt::print(stderr, "{}: could not post result to backend: {}\n", tool, posted.error());
}

void post_deferral(const command::AppHandle& app, std::string_view tool, std::string_view stream_id)
{
    if (!app.state)
        return;
    auto posted = ai_chat::post_tool_deferred(*app.state, std::string(stream_id));
    if (!posted)
        fmt::print(stderr, "{}: could not post deferral to backend: {}\n", tool, posted.error());
}

}  // namespace agent_terminal
