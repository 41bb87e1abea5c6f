#pragma once
// Internal to the GTK shell: the state behind DesktopShell and its services.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "platform/desktop/event_batch.hpp"
#include "platform/gtk/desktop_shell.hpp"
#include "platform/gtk/idle_caret.hpp"
#include "platform/reply_buffers/reply_buffers.hpp"

namespace platform {

// The shared memory that carries a page's large answers, and whether a check for
// buffers to give back to the system is due.
struct PageReplyBuffers {
    ReplyBuffers buffers;
    bool release_due = false;
    // The bytes of events lent to the page and not yet given back.
    std::size_t event_bytes_lent = 0;
};
// Gives a lent buffer back, and arms the check that frees the unused ones.
void give_back(const std::shared_ptr<PageReplyBuffers>& page, std::uint64_t lease);

struct WebWindow {
    DesktopShell::Impl* shell = nullptr;
    WindowDefinition definition;
    GtkWidget* window = nullptr;  // null once destroyed
    WebKitWebView* view = nullptr;
    bool minimized = false;
    bool page_requested = false;
    // Whether the page's web process has said that it has the app's extension.
    bool page_extension = false;
    // Shared with the answers still on their way, which may outlive the window.
    std::shared_ptr<PageReplyBuffers> reply_buffers = std::make_shared<PageReplyBuffers>();
};

struct DesktopShell::Impl final : Windows, Opener, MainThread, EventSink {
    explicit Impl(ShellOptions shell_options)
        : options(std::move(shell_options))
    {
    }
    ~Impl() override;

    ShellOptions options;
    WebKitWebContext* context = nullptr;
    std::vector<std::unique_ptr<WebWindow>> web_windows;
    InvokeHandler on_invoke;
    WindowEventHandler on_window_event;
    int exit_status = 0;
    EventBatch event_batch;
    std::atomic<guint> event_flush_source{0};
    std::unique_ptr<IdleCaret> idle_caret;

    WebWindow* find(std::string_view label) const;
    std::expected<WebWindow*, std::string> require(std::string_view label) const;
    std::string page_uri(const WindowDefinition& definition) const;
    std::expected<void, std::string> create_window(const WindowDefinition& definition);
    void load_page(WebWindow& window);
    void handle_message(WebWindow& source, std::string_view text, Responder answer,
                        std::shared_ptr<AnswerPieces> pieces);
    // Hands gathered events to the windows, one script a window.
    void deliver_events(const std::vector<PendingEvent>& events);
    // The flush of the gathered events, one frame after the first of them.
    void flush_events();
    // Runs the close request through the window-event handler; closes when it allows.
    void close_requested(WebWindow& window);

    // Windows
    bool exists(std::string_view label) const override;
    Status create(const WindowDefinition& definition) override;
    Status destroy(std::string_view label) override;
    Status show(std::string_view label) override;
    Status hide(std::string_view label) override;
    Status unminimize(std::string_view label) override;
    Status focus(std::string_view label) override;
    Status minimize(std::string_view label) override;
    std::expected<bool, std::string> is_maximized(std::string_view label) const override;
    Status maximize(std::string_view label) override;
    Status unmaximize(std::string_view label) override;
    Status request_close(std::string_view label) override;
    Status set_geometry(std::string_view label, int x, int y, int width, int height) override;
    Status clear_background(std::string_view label) override;
    Status start_dragging(std::string_view label) override;

    // Opener
    std::expected<void, std::string> open_uri(const std::string& uri) override;

    // MainThread
    void post(std::function<void()> work) override;
    void run_or_post(std::function<void()> work) override;

    // EventSink
    void emit(std::string event, Reply payload, std::optional<std::string> target) override;
    void emit_bytes(BytesEvent event, std::optional<std::string> target) override;

private:
    void queue_event(PendingEvent event);
};

void register_app_scheme(DesktopShell::Impl& shell);
// Lets the window's page post bridge messages to the shell.
void connect_bridge(WebKitUserContentManager* manager, WebWindow& window);
void enable_automation(DesktopShell::Impl& shell);
// Follows whether the window's page has the app's extension.
void listen_to_page_extension(WebWindow& window);
// Hands an event's bytes to the window's page through the extension (handed_over_event.hpp).
void hand_over_event(WebWindow& window, const std::shared_ptr<const BytesEvent>& event);

}  // namespace platform
