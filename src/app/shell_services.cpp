/*
 * Lets a page start a drag of its own window, through a command entry that ties the called name to
 * start_dragging.
 */
#include "app/shell_services.hpp"

namespace app {

CommandResult start_dragging(const AppHandle& app, CallingWindow window)
{
    auto started = app.windows->start_dragging(window.label);
    if (!started)
        return std::unexpected(started.error());
    return json::Value();
}

std::vector<CommandEntry> window_service_commands()
{
    return {command("plugin:window|start_dragging", Execution::sync, &start_dragging)};
}

}  // namespace app
