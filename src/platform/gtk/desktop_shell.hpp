#pragma once
// The desktop shell on Linux: GTK windows holding WebKitGTK web views that show the
// embedded front end from the app's own origin, the bridge between pages and native
// code, and the main thread's event loop. This header carries no toolkit type.
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/desktop/bridge.hpp"
#include "platform/desktop/main_thread.hpp"
#include "platform/desktop/opener.hpp"
#include "platform/desktop/window_definition.hpp"
#include "platform/desktop/windows.hpp"

namespace platform {

struct SchemeResponse {
    int status = 200;
    std::string content_type;
    std::string body;
};

struct ShellOptions {
    std::string identifier;  // names the folders of the app's web data
    std::string product_name;
    std::string version;
    std::string content_security_policy;
    // Lets WebKitWebDriver drive the windows; only when started for automation.
    bool automation = false;
    std::function<SchemeResponse(std::string_view path)> serve;
};

class DesktopShell {
public:
    // Fails with a one-line reason when no display can be opened.
    static std::expected<std::unique_ptr<DesktopShell>, std::string> open(ShellOptions options);
    ~DesktopShell();

    // Creates every window hidden, its page loading from the app's origin now or, for a window
    // that asks for it, when the window is first shown.
    std::expected<void, std::string> create_windows(const std::vector<WindowDefinition>& definitions);
    void set_invoke_handler(InvokeHandler handler);
    void set_window_event_handler(WindowEventHandler handler);

    Windows& windows();
    Opener& opener();
    MainThread& main_thread();
    EventSink& events();

    // Runs the event loop until quit() or SIGINT/SIGTERM; returns the exit status.
    int run();
    void quit(int status);

    struct Impl;

private:
    explicit DesktopShell(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// The folder where the app keeps its data: $XDG_DATA_HOME/<identifier>.
std::string application_data_dir(std::string_view identifier);

}  // namespace platform
