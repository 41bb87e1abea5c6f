#include "app/startup.hpp"

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <thread>

#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>

#include "agent_terminal/launcher.hpp"
#include "allocator/thread_cache.hpp"
#include "app/application_context.hpp"
#include "app/command_table.hpp"
#include "app/large_stack_thread.hpp"
#include "app/launch_options.hpp"
#include "app/managed_state_setup.hpp"
#include "app/shutdown.hpp"
#include "assets/embedded.hpp"
#include "assets/serve.hpp"
#include "command/dispatcher.hpp"
#include "command_confinement/confinement.hpp"
#include "focus_mode/focus_mode.hpp"
#include "io_runtime/io_runtime.hpp"
#include "local_store/random.hpp"
#include "mcp_server/server.hpp"
#include "platform/gtk/desktop_shell.hpp"
#include "shell_setup/desktop_citizen.hpp"
#include "shell_windows/window_events.hpp"
#include "sync_collection/list_deadline.hpp"
#include "tasks_store/commands.hpp"

namespace app {
namespace {

constexpr int fatal_status = 101;
constexpr std::size_t context_stack_bytes = 8 * 1024 * 1024;

int fatal(const std::string& message)
{
    std::fprintf(stderr, "zintra: %s\n", message.c_str());
    return fatal_status;
}

platform::ShellOptions shell_options(const ApplicationContext& context, const LaunchOptions& launch)
{
    const assets::AssetTable* table = context.assets;
    return {.identifier = context.identifier,
            .product_name = context.product_name,
            .version = context.version,
            .content_security_policy = context.content_security_policy,
            .automation = launch.automation,
            .serve = [table](std::string_view path) {
                assets::Response response = assets::serve(*table, path);
                return platform::SchemeResponse{response.status, std::move(response.content_type),
                                                std::move(response.body)};
            }};
}

constexpr int allocator_arenas = 4;

std::size_t worker_count() { return std::max(4u, std::thread::hardware_concurrency()); }

}  // namespace

int run(int argc, char** argv)
{
    // Builds linked with tcmalloc (src/allocator) ignore this: its small
    // per-thread caches draw on one shared page heap. With the system allocator the
    // worker pool (a thread per core) would get an arena per thread: a large reply would
    // mostly be built in an arena gone cold since its last use, faulting its memory in
    // afresh. A few shared arenas stay warm and hold less idle.
    mallopt(M_ARENA_MAX, allocator_arenas);
    // Before any thread can reach libsodium (see ensure_sodium).
    local_store::ensure_sodium();
    LaunchOptions launch = scan_arguments({argv, static_cast<std::size_t>(argc)});

    command::ManagedState state;
    register_managed_state(state);

    std::optional<ApplicationContext> context;
    auto built = run_on_thread_with_stack(context_stack_bytes,
                                          [&] { context = build_application_context(assets::embedded_assets()); });
    if (!built)
        return fatal("unable to create thread with 8MiB stack: " + built.error());
    if (!context)
        return fatal("the generated application context failed during creation");

    // Single instance is settled before the display opens: a second launch hands its
    // arguments to the running instance and ends here.
    std::error_code no_directory;
    auto claimed = shell_setup::DesktopCitizen::claim({context->identifier,
                                                       context->product_name,
                                                       context->version,
                                                       {argv, argv + argc},
                                                       std::filesystem::current_path(no_directory).string()});
    if (!claimed)
        return fatal("running the application failed: " + claimed.error());
    if (std::holds_alternative<platform::HandedOver>(*claimed))
        return 0;
    shell_setup::DesktopCitizen& citizen = *std::get<std::unique_ptr<shell_setup::DesktopCitizen>>(*claimed);

    auto opened = platform::DesktopShell::open(shell_options(*context, launch));
    if (!opened)
        return fatal("running the application failed: " + opened.error());
    platform::DesktopShell& shell = **opened;

    boost::asio::thread_pool pool(worker_count());
    // A list the page waits for serves the local state after a short deadline;
    // its exchange with the server goes on here.
    state.manage(
        std::make_shared<sync_collection::ListDeadline>(pool.get_executor(), sync_collection::page_list_deadline));
    state.manage(std::make_shared<mcp_server::McpServer>(state.find<io_runtime::IoRuntime>(), pool.get_executor()));
    state.manage(std::make_shared<agent_terminal::CommandLauncher>(
        state.find<io_runtime::IoRuntime>(), command_confinement::detect_confinement(), pool.get_executor()));
    command::AppHandle app{&shell.windows(), &shell.opener(), &shell.events(), &shell.main_thread(), &state};
    // The main window lists the tasks first, once its page has loaded; their
    // exchange with the server is under way by then.
    boost::asio::post(pool, [app] {
        tasks_store::begin_exchange(app);
        allocator::hand_back_thread_cache();
    });
    command::Dispatcher commands(application_commands(), app, pool);
    command::Dispatcher shell_services(shell_service_commands(), app, pool);
    focus_mode::FocusMode focus(app);
    shell_windows::WindowEventHooks hooks;
    hooks.hide_quick_window = [&citizen] { citizen.hide_quick_window(); };
    hooks.dismiss_shield = [&focus](std::string_view) { focus.dismiss_shield(); };

    shell.set_window_event_handler([&](std::string_view label, platform::WindowEvent event) {
        return shell_windows::on_window_event(app, hooks, label, event);
    });
    shell.set_invoke_handler([&](platform::Invocation invocation) {
        command::route_invocation(commands, shell_services, std::move(invocation));
    });
    if (auto created = shell.create_windows(context->windows); !created)
        return fatal("running the application failed: " + created.error());

    shell_setup::SetupInputs inputs;
    inputs.start_in_background = launch.start_in_background;
    take_runtime_shortcuts(state, inputs);
    shell_setup::SubsystemHooks subsystems = voice_and_dictation_hooks(app);
    subsystems.prepare_focus_mode = [&focus] { return focus.prepare(); };
    subsystems.background_tasks.push_back([&focus] { focus.start(); });
    if (auto started = citizen.start(shell, app, inputs, std::move(subsystems)); !started)
        return fatal("running the application failed: " + started.error());
    BackendSockets sockets(state, shell.events());
    boost::asio::post(pool, [app] { mcp_server::start_if_enabled(app); });
    int status = shell.run();
    // The MCP server's requests in progress finish before the sockets' runtime goes.
    auto stop_sockets = [&] {
        state.find<mcp_server::McpServer>()->stop();
        sockets.stop();
    };
    shut_down(
        {state, pool, [&] { citizen.end_hand_overs(); }, [&] { focus.stop(); }, stop_sockets, [&] { citizen.stop(); }});
    return status;
}

}  // namespace app
