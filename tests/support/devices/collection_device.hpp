#pragma once
// One installation as the front end's commands see it: a temporary home with its
// store context and backend as managed state, and the commands under test. Device
// takes the collections whose list, save and delete commands it has:
//
//   using Device = devices::Device<zones_store::ZonesPolicy>;
//   Device device;                        // signed out
//   Device laptop(server, user);          // signed in on the fake backend
//   Device desk(SignedIn{url, user, access, refresh});   // on another server
//   laptop.ok("zone_save", {{"zone", zone}});
//
// TwoDevices is two such installations of one user on one fake backend that
// acknowledges sync v2 writes with the stored object.
#include <gtest/gtest.h>

#include <algorithm>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "command/command.hpp"
#include "command/managed_state.hpp"
#include "devices/temporary_home.hpp"
#include "fake_backend/fake_backend.hpp"
#include "fake_sockets/event_recorder.hpp"
#include "fake_sockets/sync_v2_acks.hpp"
#include "sync_collection/commands.hpp"

namespace devices {

// An installation with the given commands, answering as the dispatcher would for a
// call from the main window; events the commands emit are recorded.
class CommandDevice : public TemporaryHome {
public:
    explicit CommandDevice(std::vector<command::CommandEntry> commands)
        : commands_(std::move(commands))
    {
        manage();
    }
    CommandDevice(std::vector<command::CommandEntry> commands, fake_backend::FakeBackend& server,
                  const std::string& user_id)
        : TemporaryHome(server, user_id)
        , commands_(std::move(commands))
    {
        manage();
    }
    CommandDevice(std::vector<command::CommandEntry> commands, const SignedIn& account)
        : TemporaryHome(account)
        , commands_(std::move(commands))
    {
        manage();
    }

    command::CommandResult invoke(std::string_view name, const json::Value& args = json::Value::object())
    {
        auto found = std::ranges::find_if(commands_, [&](const auto& entry) { return entry.name == name; });
        if (found == commands_.end())
            return std::unexpected("no command " + std::string(name));
        return found->run(command::CallContext{name, args, "main", app_});
    }

    // The reply as the page receives it, keys in the order the command wrote them;
    // with `pieces`, from a page that joins an answer sent ahead in pieces.
    std::expected<std::string, std::string> invoke_text(std::string_view name,
                                                        const json::Value& args = json::Value::object(),
                                                        std::shared_ptr<platform::AnswerPieces> pieces = nullptr)
    {
        auto found = std::ranges::find_if(commands_, [&](const auto& entry) { return entry.name == name; });
        if (found == commands_.end())
            return std::unexpected("no command " + std::string(name));
        auto reply = found->run(command::CallContext{name, args, "main", app_, std::move(pieces)});
        if (!reply)
            return std::unexpected(reply.error());
        reply->prepare_for_page();
        return reply->page_text();
    }

    // The reply of a command that must succeed.
    json::Value ok(std::string_view name, const json::Value& args = json::Value::object())
    {
        auto reply = invoke(name, args);
        EXPECT_TRUE(reply) << name << ": " << reply.error();
        return reply ? *reply : json::Value();
    }

    // The ids of a list reply, in order.
    std::vector<std::string> ids(std::string_view list_command)
    {
        std::vector<std::string> listed;
        for (const json::Value& record : ok(list_command))
            listed.push_back(record.at("id").get<std::string>());
        return listed;
    }

    fake_sockets::EventRecorder& events() { return events_; }
    command::ManagedState& state() { return state_; }
    const command::AppHandle& app() const { return app_; }
    void use_opener(platform::Opener* opener) { app_.opener = opener; }

private:
    void manage()
    {
        state_.manage(shared_store());
        state_.manage(shared_backend());
        app_.state = &state_;
        app_.events = &events_;
    }

    fake_sockets::EventRecorder events_;
    command::ManagedState state_;
    command::AppHandle app_;
    std::vector<command::CommandEntry> commands_;
};

// With the list, save and delete commands of the collections given.
template <class... Collections>
class Device : public CommandDevice {
public:
    Device()
        : CommandDevice(collection_commands())
    {
    }
    Device(fake_backend::FakeBackend& server, const std::string& user_id)
        : CommandDevice(collection_commands(), server, user_id)
    {
    }
    explicit Device(const SignedIn& account)
        : CommandDevice(collection_commands(), account)
    {
    }

private:
    static std::vector<command::CommandEntry> collection_commands()
    {
        std::vector<command::CommandEntry> all;
        for (auto entries : {sync_collection::collection_commands<Collections>()...})
            all.insert(all.end(), entries.begin(), entries.end());
        return all;
    }
};

template <class... Collections>
struct TwoDevices {
    TwoDevices() { fake_sockets::serve_sync_v2_writes_with_object(server); }

    fake_backend::FakeBackend server;
    std::string user = server.add_account("ada@example.com", "secret-password");
    Device<Collections...> laptop{server, user};
    Device<Collections...> desktop{server, user};
};

}  // namespace devices
