#pragma once
// The terminal registry: every open pane under the id the page gave it, at most
// `max_panes` at once. One instance lives as long as the process. Its panes' I/O
// runs on the process's runtime; an activity check runs about once a second while
// any pane is open. Closing a pane ends its shell and everything the shell still
// runs in its session: a hang-up first, and what outlives a short grace is killed.
#include <chrono>
#include <cstddef>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "io_runtime/io_runtime.hpp"
#include "platform/desktop/bridge.hpp"
#include "platform/pty/pty_process.hpp"

namespace terminal {

inline constexpr std::size_t max_panes = 16;

struct TerminalSettings {
    // The shells to try, best first.
    std::function<std::vector<std::string>()> shells;
    std::vector<std::string> shell_arguments;
    std::chrono::milliseconds batch{16};
    std::chrono::milliseconds activity_interval{1000};
    // How long the processes of a closed pane have to end after the hang-up.
    std::chrono::milliseconds hang_up_grace{500};
};

// The user's shells, as an interactive terminal starts them.
TerminalSettings default_terminal_settings();

class Terminals {
public:
    explicit Terminals(std::shared_ptr<io_runtime::IoRuntime> runtime,
                       TerminalSettings settings = default_terminal_settings());
    ~Terminals();
    Terminals(const Terminals&) = delete;
    Terminals& operator=(const Terminals&) = delete;

    // Starts a shell in a new pane whose events go to the page of `window`; the
    // shell's program, or the reason it did not start. An empty folder starts the
    // shell where this process is.
    std::expected<std::string, std::string> open_pane(platform::EventSink& events, const std::string& window,
                                                      const std::string& pane_id, const std::string& folder,
                                                      platform::PtySize size);
    std::expected<void, std::string> write_pane(const std::string& pane_id, std::string_view bytes);
    std::expected<void, std::string> resize_pane(const std::string& pane_id, platform::PtySize size);
    // While held, the pane's shell gets no further than the output the page has taken.
    std::expected<void, std::string> hold_pane_output(const std::string& pane_id, bool held);
    // Nothing happens when the pane is not open.
    void close_pane(const std::string& pane_id);
    // The shell's current folder; none when the pane is not open or the folder
    // cannot be read.
    std::optional<std::filesystem::path> pane_cwd(const std::string& pane_id);
    // Ends every pane at once, their graces running together.
    void close_all_panes();
    // For the end of the process, before the runtime stops: every pane ends, and
    // no pane opens after this.
    void shut_down();

    std::size_t open_count() const;

private:
    struct Registry;
    std::shared_ptr<Registry> registry_;
};

}  // namespace terminal
