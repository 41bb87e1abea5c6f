#pragma once
// The end of the process, once the event loop has returned. The one order:
//   0. hand-overs end: the single-instance claim is given up at once, so that a new
//      launch starts afresh rather than handing its arguments to this ending process;
//      then the terminal panes end, none opening after them: their processes are
//      hung up and killed after a short grace, so that none outlives the program,
//      and their output, read on the sockets' runtime, stops before step 1;
//   1. focus mode: the monitor, the watcher and the shield's watchdog end, and
//      nothing waits on the main thread any more (its loop has ended);
//   2. sockets: every socket task ends (they emit into the shell's event sink and
//      use the store and the backend);
//   3. the command pool: dialogs still open are answered "cancelled" first, since
//      no event loop is left to answer them and a body waiting on one would keep
//      the pool from ever joining; then the running bodies finish and it joins;
//   4. desktop services: the hand-over listener and the click-through watcher
//      stop, before the shell itself goes.
#include <functional>

#include <boost/asio/thread_pool.hpp>

#include "command/managed_state.hpp"

namespace app {

struct RunningProcess {
    command::ManagedState& state;  // the file dialogs are found here
    boost::asio::thread_pool& pool;
    std::function<void()> end_hand_overs;
    std::function<void()> stop_focus_mode;
    std::function<void()> stop_sockets;
    std::function<void()> stop_desktop_services;
};

void shut_down(const RunningProcess& process);

}  // namespace app
