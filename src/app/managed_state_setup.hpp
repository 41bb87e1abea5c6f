#pragma once
#include "app/managed_state.hpp"

namespace app {

// Registers the process-wide state objects, in start-up order.
void register_managed_state(ManagedState& state);

}  // namespace app
