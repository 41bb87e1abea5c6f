#pragma once
#include <memory>

#include "command/managed_state.hpp"
#include "platform/desktop/bridge.hpp"

namespace note_collab {
class CollabRegistry;
}
namespace realtime {
class RealtimeChannel;
}

namespace app {

// Registers the process-wide state objects, in start-up order.
void register_managed_state(command::ManagedState& state);

// The backend socket tasks: the realtime change channel, started at once, and the note
// collaboration registry, registered as managed state. Neither blocks: both wait for a
// session on threads of their own. They emit into `events`, so they stop when this
// object goes, which must be before the shell that owns `events` does. A failure to
// start them leaves the program running without them.
class BackendSockets {
public:
    BackendSockets(command::ManagedState& state, platform::EventSink& events);
    ~BackendSockets();
    BackendSockets(const BackendSockets&) = delete;
    BackendSockets& operator=(const BackendSockets&) = delete;

private:
    std::shared_ptr<note_collab::CollabRegistry> collab_;
    std::unique_ptr<realtime::RealtimeChannel> channel_;
};

}  // namespace app
