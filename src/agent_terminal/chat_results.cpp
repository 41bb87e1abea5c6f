#include "agent_terminal/chat_results.hpp"

#include <cstdio>

#include "backend_auth/backend.hpp"
#include "backend_workspace/services.hpp"

namespace agent_terminal {
namespace {

std::expected<void, std::string> post(const command::AppHandle& app, backend_workspace::ChatToolResultRequest request)
{
    auto backend = app.state ? app.state->find<backend_auth::Backend>() : nullptr;
    auto streams = app.state ? app.state->find<backend_workspace::BackendStreamIds>() : nullptr;
    if (!backend || !streams)
        return {};
    return backend_workspace::post_chat_tool_result(*backend, *streams, std::move(request));
}

}  // namespace

void post_result(const command::AppHandle& app, std::string_view stream_id, std::string text)
{
    auto posted = post(app, {std::string(stream_id), "result", std::move(text), std::nullopt});
    if (!posted)
        std::fprintf(stderr, "agent terminal: could not post result to backend: %s\n", posted.error().c_str());
}

void post_deferral(const command::AppHandle& app, std::string_view stream_id)
{
    auto posted = post(app, {std::string(stream_id), "deferred", std::nullopt, std::nullopt});
    if (!posted)
        std::fprintf(stderr, "agent terminal: could not post deferral to backend: %s\n", posted.error().c_str());
}

}  // namespace agent_terminal
