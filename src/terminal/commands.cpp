/*
 * Exposes the terminal panes to the page as named commands. Each handler forwards its decoded
 * arguments to the terminals state or to the folder dialogs, and turns the outcome into JSON or an
 * error text. The table at the end ties each handler to its name, its argument names and the way
 * it is executed.
 */
#include "terminal/commands.hpp"

#include <cstdint>
#include <optional>
#include <string>

#include "platform/file_dialog/file_dialogs.hpp"
#include "platform/pty/user_account.hpp"
#include "result/try.hpp"
#include "terminal/session.hpp"
#include "json/value.hpp"

namespace terminal {
namespace {

using command::CommandResult;
using command::State;

CommandResult terminal_open(const command::AppHandle& app, command::CallingWindow window, State<Terminals> terminals,
                            std::string pane_id, std::optional<std::string> cwd, std::uint16_t cols, std::uint16_t rows)
{
    std::string folder = cwd.value_or("");
    // A missing folder and an empty one are treated alike: both become the user's home folder, or
    // stay empty when that is unknown.
    if (folder.empty())
        folder = platform::user_home_folder().value_or("").string();
    // The calling window's label goes along because a pane's events are sent to that window alone.
    auto program = terminals->open_pane(*app.events, window.label, pane_id, folder, {cols, rows});
    if (!program)
        return std::unexpected(program.error());
    return json::Value{{"program", *program}, {"cwd", folder}};
}

CommandResult terminal_write(State<Terminals> terminals, std::string pane_id, std::string data)
{
    if (auto written = terminals->write_pane(pane_id, data); !written)
        return std::unexpected(written.error());
    return json::Value(nullptr);
}

CommandResult terminal_resize(State<Terminals> terminals, std::string pane_id, std::uint16_t cols, std::uint16_t rows)
{
    if (auto resized = terminals->resize_pane(pane_id, {cols, rows}); !resized)
        return std::unexpected(resized.error());
    return json::Value(nullptr);
}

CommandResult terminal_hold_output(State<Terminals> terminals, std::string pane_id, bool held)
{
    TRY(terminals->hold_pane_output(pane_id, held));
    return json::Value(nullptr);
}

CommandResult terminal_close(State<Terminals> terminals, std::string pane_id)
{
    terminals->close_pane(pane_id);
    return json::Value(nullptr);
}

CommandResult terminal_cwd(State<Terminals> terminals, std::string pane_id)
{
    auto folder = terminals->pane_cwd(pane_id);
    // An unknown folder is an answer rather than an error, so the page gets null.
    if (!folder)
        return json::Value(nullptr);
    return json::Value(folder->string());
}

// The folder the user picked, or null when they cancelled.
CommandResult terminal_pick_directory(State<platform::FileDialogs> dialogs)
{
    // The answer has two layers: the outer one is empty when the dialog ended without answering,
    // the inner one when the user cancelled.
    auto answer = platform::wait_for_answer([&](platform::DialogAnswer settle) { dialogs->pick_folder(settle); });
    if (!answer)
        return std::unexpected("the folder picker closed unexpectedly");
    if (!*answer)
        return json::Value(nullptr);
    return json::Value(**answer);
}

}  // namespace

std::vector<command::CommandEntry> commands()
{
    using command::Execution;
    // The strings after each handler name its arguments in parameter order, leaving out the app,
    // window and state that the page does not send. Parameters and names must be reordered
    // together: cols and rows share a type, so the compiler would not notice a swap.
    return {
        command::entry("terminal_open", Execution::async, &terminal_open, "paneId", "cwd", "cols", "rows"),
        // Keystrokes and sizes are served on the bridge itself, in the order the page
        // sent them; neither waits for the pty.
        command::entry("terminal_write", Execution::sync, &terminal_write, "paneId", "data"),
        command::entry("terminal_resize", Execution::sync, &terminal_resize, "paneId", "cols", "rows"),
        command::entry("terminal_hold_output", Execution::sync, &terminal_hold_output, "paneId", "held"),
        command::entry("terminal_close", Execution::async, &terminal_close, "paneId"),
        command::entry("terminal_cwd", Execution::async, &terminal_cwd, "paneId"),
        command::entry("terminal_pick_directory", Execution::async, &terminal_pick_directory),
    };
}

}  // namespace terminal
