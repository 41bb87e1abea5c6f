#include "app/managed_state_setup.hpp"

#include <cstdio>
#include <exception>
#include <memory>

#include "agent_files/pending.hpp"
#include "agent_terminal/sessions.hpp"
#include "ai_chat/chat_streams.hpp"
#include "app/deferred_credential_store.hpp"
#include "backend_auth/backend.hpp"
#include "backend_workspace/services.hpp"
#include "dictation/flow.hpp"
#include "io_runtime/io_runtime.hpp"
#include "local_store/context.hpp"
#include "mcp_server/server.hpp"
#include "note_collab/registry.hpp"
#include "platform/credentials/credential_store.hpp"
#include "platform/gtk/desktop_shell.hpp"
#include "platform/user_folders/user_folders.hpp"
#include "realtime/channel.hpp"
#include "realtime/session_access.hpp"
#include "shell_manifests/registry.hpp"
#include "sync_collection/list_delta.hpp"
#include "tasks_store/tasks.hpp"
#include "terminal/session.hpp"
#include "voice/control.hpp"

namespace app {
namespace {

using Credentials = std::shared_ptr<platform::credentials::CredentialStore>;

std::shared_ptr<backend_auth::Backend> make_backend(Credentials store, command::ManagedState& state)
{
    backend_auth::BackendHooks hooks;
    hooks.stop_mcp_server = [&state] {
        if (auto server = state.find<mcp_server::McpServer>())
            server->stop();
    };
    hooks.downloads_folder = [] { return platform::user_folder(platform::UserFolder::downloads); };
    hooks.documents_folder = [] { return platform::user_folder(platform::UserFolder::documents); };
    auto backend = std::make_shared<backend_auth::Backend>(std::move(store), std::move(hooks));
    backend->user_caches().add(tasks_store::clear_remote_tasks_cache);
    return backend;
}

}  // namespace

// The objects are registered in this order, each by the module that owns it, as that
// module arrives: VoiceRuntime and DictationRuntime (voice and dictation), ShieldHandle
// (focus mode), ShellManifests and AgentSessions (agent shell), PendingFileChanges
// (agent file tools), Terminals (terminal panes), McpServer (MCP server, registered
// at start-up once the command pool that runs its requests exists, idle until the
// setup step starts it). The voice and dictation runtimes' hotkeys and the shield
// handle are also handed to the setup step.
// The backend account's Backend (session, HTTP clients, client id) serves every backend
// request; it opens nothing until the first one.
// The local store's context (data folder, credential store, vault-key cache) serves
// every store operation; it shares the Backend's credential store.
// BackendStreamIds pairs each running chat stream with the AI service's id for it;
// ChatStreams runs the stream readers, which emit until the sockets stop.
// The runtime runs every socket and stream task (realtime channel, note
// collaboration, and later the MCP server, the chat stream, the voice relay and the
// agent shell); blocking work stays on the command pool.
void register_managed_state(command::ManagedState& state)
{
    auto voice_runtime = std::make_shared<voice::VoiceRuntime>();
    state.manage(voice_runtime);
    state.manage(std::make_shared<dictation::DictationRuntime>());
    state.manage(std::make_shared<io_runtime::IoRuntime>());
    Credentials credentials =
        std::make_shared<DeferredCredentialStore>(platform::credentials::open_user_credential_store);
    auto backend = make_backend(credentials, state);
    voice_runtime->stop_on_user_change(backend->user_caches());
    state.manage(backend);
    auto stream_ids = std::make_shared<backend_workspace::BackendStreamIds>();
    backend->user_caches().add([stream_ids] { stream_ids->clear(); });
    state.manage(stream_ids);
    state.manage(std::make_shared<ai_chat::ChatStreams>());
    state.manage(std::make_shared<local_store::StoreContext>(
        platform::application_data_dir(platform::credentials::app_service), credentials));
    state.manage(std::make_shared<shell_manifests::ShellManifests>());
    // What the agent was asked is held for its user alone.
    auto agent_sessions = std::make_shared<agent_terminal::AgentSessions>();
    auto file_changes = std::make_shared<agent_files::PendingFileChanges>();
    backend->user_caches().add([agent_sessions, file_changes] {
        agent_sessions->clear_held_commands();
        file_changes->clear();
    });
    state.manage(agent_sessions);
    state.manage(file_changes);
    // A list the page keeps is sent, once changed, as what changed; what was
    // given is remembered for its user alone.
    auto given_answers = std::make_shared<sync_collection::GivenAnswers>();
    backend->user_caches().add([given_answers] { given_answers->forget(); });
    state.manage(given_answers);
    state.manage(std::make_shared<terminal::Terminals>(state.find<io_runtime::IoRuntime>()));
}

BackendSockets::BackendSockets(command::ManagedState& state, platform::EventSink& events)
    : runtime_(state.find<io_runtime::IoRuntime>())
    , chat_streams_(state.find<ai_chat::ChatStreams>())
{
    try {
        auto backend = state.find<backend_auth::Backend>();
        auto session = std::make_shared<realtime::BackendSessionAccess>(*backend);
        collab_ = std::make_shared<note_collab::CollabRegistry>(*runtime_, session, events);
        collab_->close_all_on_user_change(backend->user_caches());
        state.manage(collab_);
        channel_ = std::make_shared<realtime::RealtimeChannel>(*runtime_, session,
                                                               *state.find<local_store::StoreContext>(), events);
        channel_->end_connection_on_user_change(backend->user_caches());
        channel_->start();
    } catch (const std::exception& error) {
        // The program runs on without live updates rather than not at all.
        std::fprintf(stderr, "zintra: the backend sockets could not start: %s\n", error.what());
    }
}

BackendSockets::~BackendSockets() { stop(); }

void BackendSockets::stop()
{
    if (chat_streams_)
        chat_streams_->stop();
    if (collab_)
        collab_->stop();
    if (runtime_)
        runtime_->stop();
}

shell_setup::SubsystemHooks voice_and_dictation_hooks(const command::AppHandle& app)
{
    shell_setup::SubsystemHooks hooks;
    auto voice_runtime = app.state->find<voice::VoiceRuntime>();
    auto dictation_runtime = app.state->find<dictation::DictationRuntime>();
    dictation::end_dictation_on_user_change(app);
    hooks.is_dictation_shortcut = [dictation_runtime](const platform::Hotkey& hotkey) {
        return dictation_runtime->is_shortcut(hotkey);
    };
    hooks.on_dictation_shortcut_pressed = [app] { dictation::on_dictation_shortcut_pressed(app); };
    hooks.on_dictation_shortcut_released = [app] { dictation::on_dictation_shortcut_released(app); };
    hooks.is_voice_shortcut = [voice_runtime](const platform::Hotkey& hotkey) {
        return voice_runtime->is_shortcut(hotkey);
    };
    hooks.toggle_voice_session = [app] { voice::toggle_voice_session(app); };
    return hooks;
}

void take_runtime_shortcuts(const command::ManagedState& state, shell_setup::SetupInputs& inputs)
{
    inputs.voice_shortcut = state.find<voice::VoiceRuntime>()->current_shortcut();
    inputs.dictation_shortcut = state.find<dictation::DictationRuntime>()->current_shortcut();
}

}  // namespace app
