/*
 * Answers the pages' window requests and opens links outside the program. Apart from
 * open_devtools, the commands forward to the platform's windows or opener. A platform error is
 * passed on to the page, and success becomes a default JSON value.
 */
#include "app/window_commands.hpp"

#include "app/external_url.hpp"

namespace app {
namespace {

CommandResult answer(const platform::Status& status)
{
    if (!status)
        return std::unexpected(status.error());
    return json::Value();
}

}  // namespace

CommandResult focus_main(const AppHandle& app)
{
    platform::Windows& windows = *app.windows;
    // A missing main window counts as success, so the page gets no error.
    if (!windows.exists("main"))
        return json::Value();
    (void)windows.show("main");
    (void)windows.unminimize("main");
    // Focus comes last and alone decides the answer; a failed show or unminimize is dropped.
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
    auto maximized = app.windows->is_maximized(window.label);
    if (!maximized)
        return std::unexpected(maximized.error());
    // Works as a toggle on the state just read: a maximized window is restored, any other is
    // maximized.
    return answer(*maximized ? app.windows->unmaximize(window.label) : app.windows->maximize(window.label));
}

CommandResult window_close(const AppHandle& app, CallingWindow window)
{
    return answer(app.windows->request_close(window.label));
}

CommandResult open_external(const AppHandle& app, std::string url)
{
    // The opener gets the trimmed copy that passed the check, not the raw `url`.
    auto target = external_url_to_open(url);
    if (!target)
        return std::unexpected(target.error());
    auto opened = app.opener->open_uri(*target);
    if (!opened)
        return std::unexpected(opened.error());
    return json::Value();
}

std::vector<CommandEntry> window_commands()
{
    return {
        command("focus_main", Execution::sync, &focus_main),
        command("open_devtools", Execution::sync, &open_devtools),
        command("window_minimize", Execution::sync, &window_minimize),
        command("window_maximize", Execution::sync, &window_maximize),
        command("window_close", Execution::sync, &window_close),
        command("open_external", Execution::sync, &open_external, "url"),
    };
}

}  // namespace app
