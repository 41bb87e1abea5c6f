#pragma once
#include <memory>

#include "command/managed_state.hpp"
#include "platform/desktop/bridge.hpp"
#include "shell_setup/shell.hpp"

namespace ai_chat {
class ChatStreams;
}
namespace io_runtime {
class IoRuntime;
}
namespace note_collab {
class CollabRegistry;
}
namespace realtime {
class RealtimeChannel;
}

namespace app {

// Registers the process-wide state objects, in start-up order.
void register_managed_state(command::ManagedState& state);

// The global shortcuts of voice chat and dictation, routed to their runtimes.
shell_setup::SubsystemHooks voice_and_dictation_hooks(const command::AppHandle& app);
// The hotkeys the setup step registers, as the runtimes hold them.
void take_runtime_shortcuts(const command::ManagedState& state, shell_setup::SetupInputs& inputs);

// The backend socket tasks on the process's runtime: the realtime change channel,
// started at once, and the note collaboration registry, registered as managed state.
// Neither blocks: both wait for a session. They emit into `events`, so stop() must
// come before the shell that owns `events` goes (start-up's shutdown order). A
// failure to start them leaves the program running without them.
class BackendSockets {
public:
    BackendSockets(command::ManagedState& state, platform::EventSink& events);
    ~BackendSockets();
    BackendSockets(const BackendSockets&) = delete;
    BackendSockets& operator=(const BackendSockets&) = delete;

    // Ends every socket task: the registry's, the channel's, and whatever else runs
    // on the runtime; the chat streams emit nothing more. Idempotent.
    void stop();

private:
    std::shared_ptr<io_runtime::IoRuntime> runtime_;
    std::shared_ptr<ai_chat::ChatStreams> chat_streams_;
    std::shared_ptr<note_collab::CollabRegistry> collab_;
    std::shared_ptr<realtime::RealtimeChannel> channel_;
};

}  // namespace app
