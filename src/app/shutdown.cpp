/*
 * Ends the running parts of the process in a fixed order, skipping each hook or state object that
 * is absent.
 */
#include "app/shutdown.hpp"

#include "platform/file_dialog/file_dialogs.hpp"
#include "terminal/session.hpp"

namespace app {

void shut_down(const RunningProcess& process)
{
    if (process.end_hand_overs)
        process.end_hand_overs();
    if (auto terminals = process.state.find<terminal::Terminals>())
        terminals->shut_down();
    if (process.stop_focus_mode)
        process.stop_focus_mode();
    if (process.stop_sockets)
        process.stop_sockets();
    if (auto dialogs = process.state.find<platform::FileDialogs>())
        dialogs->settle_pending();
    // stop() keeps queued work from starting; join() then waits for the bodies already running.
    process.pool.stop();
    process.pool.join();
    if (process.stop_desktop_services)
        process.stop_desktop_services();
}

}  // namespace app
