#include "platform/gtk/desktop_shell.hpp"

#include <glib-unix.h>

#include <csignal>
#include <filesystem>
#include <system_error>

#include "platform/gtk/handed_over_reply.hpp"
#include "platform/gtk/shell_impl.hpp"

namespace platform {
namespace {

std::string folder_under(const char* base, std::string_view identifier, const char* leaf)
{
    gchar* path = g_build_filename(base, std::string(identifier).c_str(), leaf, nullptr);
    std::string result = path;
    g_free(path);
    return result;
}

// The pages' web processes load the app's extension from beside the executable;
// without it, large answers simply travel through the bridge reply.
void load_page_extension(WebKitWebContext* context)
{
    std::error_code error;
    std::filesystem::path folder =
        std::filesystem::read_symlink("/proc/self/exe", error).parent_path() / page_extension_folder;
    if (!error && std::filesystem::is_directory(folder, error))
        webkit_web_context_set_web_extensions_directory(context, folder.c_str());
}

// The engine's check of a web process's own memory reads the process's whole memory
// map from the kernel (about 40 ms once ten thousand tasks are shown), only to make a
// process grown past a third of its limit (about 1 GiB) release caches; none is ever
// ended for it. Every 30 s by default, it was the largest part of an idle program's
// CPU. The system's memory pressure is watched apart from it.
constexpr guint memory_check_seconds = 300;

// One web profile for every window, kept in the app's data folder so that the pages'
// local storage survives restarts.
WebKitWebContext* new_web_context(std::string_view identifier)
{
    std::string data = folder_under(g_get_user_data_dir(), identifier, "webview");
    std::string cache = folder_under(g_get_user_cache_dir(), identifier, "webview");
    WebKitWebsiteDataManager* manager = webkit_website_data_manager_new("base-data-directory", data.c_str(),
                                                                        "base-cache-directory", cache.c_str(), nullptr);
    WebKitMemoryPressureSettings* memory = webkit_memory_pressure_settings_new();
    webkit_memory_pressure_settings_set_poll_interval(memory, memory_check_seconds);
    auto* context = WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", manager,
                                                    "memory-pressure-settings", memory, nullptr));
    webkit_memory_pressure_settings_free(memory);
    g_object_unref(manager);
    load_page_extension(context);
    return context;
}

gboolean on_stop_signal(gpointer data)
{
    static_cast<DesktopShell*>(data)->quit(0);
    return G_SOURCE_CONTINUE;
}

gboolean run_posted(gpointer data)
{
    (*static_cast<std::function<void()>*>(data))();
    return G_SOURCE_REMOVE;
}

void free_posted(gpointer data) { delete static_cast<std::function<void()>*>(data); }

}  // namespace

std::string application_data_dir(std::string_view identifier)
{
    gchar* path = g_build_filename(g_get_user_data_dir(), std::string(identifier).c_str(), nullptr);
    std::string result = path;
    g_free(path);
    return result;
}

DesktopShell::Impl::~Impl()
{
    idle_caret.reset();
    if (guint source = event_flush_source.exchange(0))
        if (GSource* flush = g_main_context_find_source_by_id(nullptr, source))
            g_source_destroy(flush);
    for (auto& window : web_windows)
        if (window->window)
            gtk_widget_destroy(window->window);
    web_windows.clear();
    if (context)
        g_object_unref(context);
}

void DesktopShell::Impl::post(std::function<void()> work)
{
    // Events emitted before this work reach the pages before it runs, as they would
    // had each been posted on its own.
    auto after_events = [this, position = event_batch.mark(), work = std::move(work)] {
        deliver_events(event_batch.take_through(position));
        work();
    };
    g_idle_add_full(G_PRIORITY_DEFAULT, run_posted, new std::function<void()>(std::move(after_events)), free_posted);
}

void DesktopShell::Impl::run_or_post(std::function<void()> work)
{
    // The main loop's thread owns the default context while it dispatches.
    if (g_main_context_is_owner(g_main_context_default()))
        work();
    else
        post(std::move(work));
}

std::expected<void, std::string> DesktopShell::Impl::open_uri(const std::string& uri)
{
    GError* error = nullptr;
    if (g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error))
        return {};
    std::string message = error ? error->message : "the system could not open the address";
    if (error)
        g_error_free(error);
    return std::unexpected(message);
}

DesktopShell::DesktopShell(std::unique_ptr<Impl> impl)
    : impl_(std::move(impl))
{
}
DesktopShell::~DesktopShell() = default;

std::expected<std::unique_ptr<DesktopShell>, std::string> DesktopShell::open(ShellOptions options)
{
    if (!gtk_init_check(nullptr, nullptr))
        return std::unexpected("no display could be opened (is DISPLAY set and the X server reachable?)");
    auto impl = std::make_unique<Impl>(std::move(options));
    impl->context = new_web_context(impl->options.identifier);
    impl->idle_caret = std::make_unique<IdleCaret>([shell = impl.get()] {
        std::vector<WebKitWebView*> views;
        // A view whose page was never asked for has no field to blink in.
        for (const auto& window : shell->web_windows)
            if (window->view && window->page_requested)
                views.push_back(window->view);
        return views;
    });
    register_app_scheme(*impl);
    if (impl->options.automation)
        enable_automation(*impl);
    std::unique_ptr<DesktopShell> shell(new DesktopShell(std::move(impl)));
    g_unix_signal_add(SIGINT, on_stop_signal, shell.get());
    g_unix_signal_add(SIGTERM, on_stop_signal, shell.get());
    return shell;
}

std::expected<void, std::string> DesktopShell::create_windows(const std::vector<WindowDefinition>& definitions)
{
    for (const WindowDefinition& definition : definitions)
        if (auto created = impl_->create_window(definition); !created)
            return created;
    return {};
}

void DesktopShell::set_invoke_handler(InvokeHandler handler) { impl_->on_invoke = std::move(handler); }
void DesktopShell::set_window_event_handler(WindowEventHandler handler) { impl_->on_window_event = std::move(handler); }

Windows& DesktopShell::windows() { return *impl_; }
Opener& DesktopShell::opener() { return *impl_; }
MainThread& DesktopShell::main_thread() { return *impl_; }
EventSink& DesktopShell::events() { return *impl_; }

int DesktopShell::run()
{
    gtk_main();
    return impl_->exit_status;
}

void DesktopShell::quit(int status)
{
    impl_->exit_status = status;
    gtk_main_quit();
}

}  // namespace platform
