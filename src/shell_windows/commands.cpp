/*
 * Carries out the window and link commands that pages send. Handlers call app.windows or
 * app.opener and pass the resulting status through answer(), which makes it a command result. The
 * two tables at the end tie command names to handlers; apart from focus_main, the window handlers
 * act on the window that made the call.
 */
#include "shell_windows/commands.hpp"

#include "result/try.hpp"
#include "shell_windows/external_url.hpp"

namespace shell_windows {

using command::AppHandle;
using command::CallingWindow;
using command::CommandResult;
using command::Execution;
namespace {

// Success becomes an empty JSON value; TRY returns a failed status as the command's error.
CommandResult answer(const platform::Status& status)
{
    TRY(status);
    return json::Value();
}

}  // namespace

CommandResult focus_main(const AppHandle& app)
{
    platform::Windows& windows = *app.windows;
    // A missing main window counts as success. The results of show and unminimize are ignored, so
    // focus alone decides the answer.
    if (!windows.exists("main"))
        return json::Value();
    (void)windows.show("main");
    (void)windows.unminimize("main");
    return answer(windows.focus("main"));
}

// The web views' developer tools are not available in this program.
CommandResult open_devtools() { return json::Value(); }

CommandResult window_minimize(const AppHandle& app, CallingWindow window)
{
    return answer(app.windows->minimize(window.label));
}

CommandResult window_maximize(const AppHandle& app, CallingWindow window)
{
    // Acts as a toggle; if the state cannot be read, neither change is attempted.
    bool maximized = TRY(app.windows->is_maximized(window.label));
    return answer(maximized ? app.windows->unmaximize(window.label) : app.windows->maximize(window.label));
}

CommandResult window_close(const AppHandle& app, CallingWindow window)
{
    return answer(app.windows->request_close(window.label));
}

CommandResult open_external(const AppHandle& app, std::string url)
{
    // The opener must get this checked and trimmed string, not the raw argument.
    std::string target = TRY(external_url_to_open(url));
    return answer(app.opener->open_uri(target));
}

std::vector<command::CommandEntry> commands()
{
    return {
        command::entry("focus_main", Execution::sync, &focus_main),
        command::entry("open_devtools", Execution::sync, &open_devtools),
        command::entry("window_minimize", Execution::sync, &window_minimize),
        command::entry("window_maximize", Execution::sync, &window_maximize),
        command::entry("window_close", Execution::sync, &window_close),
        command::entry("open_external", Execution::sync, &open_external, "url"),
    };
}

CommandResult start_dragging(const AppHandle& app, CallingWindow window)
{
    return answer(app.windows->start_dragging(window.label));
}

std::vector<command::CommandEntry> shell_service_commands()
{
    return {command::entry("plugin:window|start_dragging", Execution::sync, &start_dragging)};
}

}  // namespace shell_windows
