// The MCP server over a fresh, signed-out store in a temporary folder, for tests
// and benchmarks that drive it from another process. It prints one line,
// {"port":P,"token":T}, then answers lines on standard input until it closes:
//   tasks    the stored tasks as one JSON array line
//   notes    the stored notes as one JSON array line
//   events   the workspace-changed payloads emitted so far, as one JSON array line

#include <boost/asio/thread_pool.hpp>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

#include "backend_auth/backend.hpp"
#include "command/app_handle.hpp"
#include "command/managed_state.hpp"
#include "fake_sockets/event_recorder.hpp"
#include "io_runtime/io_runtime.hpp"
#include "local_store/collection_loader.hpp"
#include "local_store/context.hpp"
#include "local_store/secrets.hpp"
#include "local_store/user_store.hpp"
#include "mcp_server/server.hpp"
#include "notes_store/sync.hpp"
#include "platform/credentials/memory_credential_store.hpp"
#include "records/events.hpp"
#include "tasks_store/tasks.hpp"
#include "temporary_folder/temporary_folder.hpp"
#include "json/write.hpp"

namespace {

template <class Policy>
std::string stored(const local_store::StoreContext& context)
{
    auto store = local_store::UserStore::open(context);
    if (!store)
        return json::write_text(json::Value{{"error", store.error()}});
    auto records = local_store::load_collection<Policy>(*store, Policy::collection);
    if (!records)
        return json::write_text(json::Value{{"error", records.error()}});
    json::Value list = json::Value::array();
    for (const auto& record : *records)
        list.push_back(json::to_value(record));
    return json::write_text(list);
}

}  // namespace

int main()
{
    const temporary_folder::TemporaryFolder folder("zintra-mcp");  // removed once the server has stopped
    if (folder.path().empty())
        return 1;
    int status = 0;
    {
        auto credentials = std::make_shared<platform::credentials::MemoryCredentialStore>();
        auto runtime = std::make_shared<io_runtime::IoRuntime>(2);
        boost::asio::thread_pool pool(8);
        fake_sockets::EventRecorder events;
        command::ManagedState state;
        auto context = std::make_shared<local_store::StoreContext>(folder.path(), credentials);
        state.manage(context);
        state.manage(std::make_shared<backend_auth::Backend>(credentials));
        auto server = std::make_shared<mcp_server::McpServer>(runtime, pool.get_executor());
        state.manage(server);
        command::AppHandle app;
        app.state = &state;
        app.events = &events;

        auto port = server->start(app, 0);
        auto token = local_store::read_secret(*credentials, local_store::mcp_server_token_entry);
        if (!port || !token || !*token) {
            std::fprintf(stderr, "the MCP server did not start: %s\n", port ? "no token" : port.error().c_str());
            status = 1;
        } else {
            std::cout << json::write_text(json::Value{{"port", *port}, {"token", **token}}) << std::endl;
            for (std::string line; std::getline(std::cin, line);) {
                if (line == "tasks")
                    std::cout << stored<tasks_store::TasksPolicy>(*context) << std::endl;
                else if (line == "notes")
                    std::cout << stored<notes_store::NotesPolicy>(*context) << std::endl;
                else if (line == "events")
                    std::cout << json::write_text(events.payloads(std::string(records::event_names::workspace_changed)))
                              << std::endl;
            }
        }
        server->stop();
        pool.join();
        runtime->stop();
    }
    return status;
}
