#pragma once
// The Tasks page's first screen, kept from one run to the next, so that a start paints
// its rows before the whole list has been loaded and merged:
//   tasks_first_screen_keep (`screen`)   keeps what the page shows at the top of its
//                                        default view; answers whether it was kept (not
//                                        while the tasks' exchange with the server may
//                                        still write rows the page has not been given)
//   tasks_first_screen                   the screen kept, or null
// The screen is kept sealed and device-local, beside the tasks' change counter read
// when it was kept, and it is answered only while that counter still stands: after any
// write of the tasks' rows since (a save, a delete, a pull, another process's write) the
// answer is null, and the page waits for its list as it always did.
#include <cstddef>
#include <vector>

#include "command/command.hpp"

namespace tasks_store {

// A screen whose kept text would be longer is refused: it is meant to be a few rows.
inline constexpr std::size_t max_first_screen_text = 512 * 1024;

std::vector<command::CommandEntry> first_screen_commands();

}  // namespace tasks_store
