#include "app/managed_state_setup.hpp"

namespace app {

// The objects are registered in this order, each by the module that owns it, as that
// module arrives: VoiceRuntime and DictationRuntime (voice and dictation), ShieldHandle
// (focus mode), ShellManifests and AgentSessions (agent shell), Terminals (terminal
// panes), McpServer (MCP server, idle until the setup step starts it). The voice and
// dictation runtimes' hotkeys and the shield handle are also handed to the setup step.
void register_managed_state(ManagedState& /*state*/) {}

}  // namespace app
