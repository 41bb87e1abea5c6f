#pragma once
// A signed-in installation with the assistant's local tools turned on and one
// folder, `work` (alias "work"), granted; the chat stream "stream-1" is live and
// the backend takes tool results. Commands run under the confinement this
// machine offers unless a test gives another.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <boost/asio/thread_pool.hpp>

#include "agent_files/pending.hpp"
#include "agent_terminal/launcher.hpp"
#include "agent_terminal/sessions.hpp"
#include "backend_auth/run_session.hpp"
#include "backend_workspace/services.hpp"
#include "devices/collection_device.hpp"
#include "local_store/secrets.hpp"
#include "platform/file_dialog/fake_file_dialogs.hpp"
#include "shell_jail/scratch_folder.hpp"

namespace local_tools_test {

class LocalToolsTest : public ::testing::Test {
protected:
    // `commands` must hold the granted folders' and the agent terminal's.
    explicit LocalToolsTest(std::vector<command::CommandEntry> commands,
                            command_confinement::Confinement confinement = command_confinement::detect_confinement())
        : device(std::move(commands), server, user)
        , launcher(std::make_shared<agent_terminal::CommandLauncher>(runtime, confinement, pool.get_executor()))
    {
    }
    // As the program ends: the runtime first, whose commands hand their results to
    // the pool, then the pool's work, while the device it reaches still exists.
    ~LocalToolsTest() override
    {
        runtime->stop();
        pool.join();
    }

    void SetUp() override
    {
        server.route("POST", "/v1/ai/chat/tool-result", [](const auto&, const auto&) {
            return fake_backend::Reply{204, "", "application/json"};
        });
        streams->insert("stream-1", "backend-stream-1", *backend_auth::Session::begin(device.backend()));
        device.state().manage(streams);
        device.state().manage(sessions);
        device.state().manage(file_changes);
        device.state().manage(launcher);
        device.state().manage<platform::FileDialogs>(dialogs);
        dialogs->next_path = work.string();
        ASSERT_EQ(device.ok("shell_root_grant").at("alias"), "work");
        device.ok("agent_terminal_set_enabled", {{"enabled", true}});
        server.clear_requests();
    }

    // Grace signs in over Ada's session, grants a folder of her own under the
    // same alias "work" and turns the agent on; her folder.
    std::filesystem::path sign_in_as_another_user_granting_work()
    {
        auto grace = server.add_account("grace@example.com", "secret-password");
        EXPECT_TRUE(local_store::write_secret(device.backend().store(), local_store::backend_user_id_entry, grace));
        std::filesystem::path grace_work = scratch.folder("grace/work");
        dialogs->next_path = grace_work.string();
        EXPECT_EQ(device.ok("shell_root_grant").at("alias"), "work");
        device.ok("agent_terminal_set_enabled", {{"enabled", true}});
        return grace_work;
    }

    // The lines of an audit log in the data folder.
    std::vector<json::Value> audit_lines(std::string_view file_name)
    {
        std::ifstream file(device.folder() / file_name);
        std::vector<json::Value> lines;
        for (std::string line; std::getline(file, line);)
            lines.push_back(json::Value::parse(line));
        return lines;
    }

    // The bodies of the tool results posted, in order.
    std::vector<std::string> posted_bodies()
    {
        std::vector<std::string> bodies;
        for (const auto& request : server.requests())
            if (request.path == "/v1/ai/chat/tool-result")
                bodies.push_back(request.body);
        return bodies;
    }

    shell_jail_test::ScratchFolder scratch;
    std::filesystem::path work = scratch.folder("work");
    fake_backend::FakeBackend server;
    std::string user = server.add_account("ada@example.com", "secret-password");
    devices::CommandDevice device;
    std::shared_ptr<backend_workspace::BackendStreamIds> streams =
        std::make_shared<backend_workspace::BackendStreamIds>();
    std::shared_ptr<agent_terminal::AgentSessions> sessions = std::make_shared<agent_terminal::AgentSessions>();
    std::shared_ptr<agent_files::PendingFileChanges> file_changes = std::make_shared<agent_files::PendingFileChanges>();
    std::shared_ptr<platform::FakeFileDialogs> dialogs = std::make_shared<platform::FakeFileDialogs>();
    boost::asio::thread_pool pool{2};
    std::shared_ptr<io_runtime::IoRuntime> runtime = std::make_shared<io_runtime::IoRuntime>();
    std::shared_ptr<agent_terminal::CommandLauncher> launcher;
};

}  // namespace local_tools_test
