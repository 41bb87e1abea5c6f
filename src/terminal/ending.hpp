#pragma once
// Ending closed panes' shells and whatever they still run in their sessions.
#include <chrono>
#include <memory>
#include <vector>

#include "terminal/pane.hpp"

namespace terminal {

// Every process of each pane's session is hung up (and continued, so that a
// stopped job hears it); what is left after `grace` is killed, and each shell is
// waited for. The panes are closed first, so nothing more of them reaches the page.
void end_panes(const std::vector<std::shared_ptr<Pane>>& panes, std::chrono::milliseconds grace);

}  // namespace terminal
