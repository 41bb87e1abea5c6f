#pragma once
// Two people on one fake backend with the companies, check-ins, integrations,
// sharing, attachments and automation commands (and the notes commands, to
// have notes to share); URLs opened by a command are recorded.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "attachments/commands.hpp"
#include "automation_trigger/commands.hpp"
#include "checkins/commands.hpp"
#include "companies/commands.hpp"
#include "devices/collection_device.hpp"
#include "fake_backend/fake_backend.hpp"
#include "fake_backend/social.hpp"
#include "integrations/commands.hpp"
#include "notes_store/commands.hpp"
#include "platform/desktop/opener.hpp"
#include "sharing/commands.hpp"

namespace social_test {

inline std::vector<command::CommandEntry> social_commands()
{
    std::vector<command::CommandEntry> all;
    for (auto list : {companies::commands(), checkins::commands(), integrations::commands(), sharing::commands(),
                      attachments::commands(), automation_trigger::commands(), notes_store::commands()})
        all.insert(all.end(), list.begin(), list.end());
    return all;
}

class RecordingOpener final : public platform::Opener {
public:
    std::expected<void, std::string> open_uri(const std::string& uri) override
    {
        opened.push_back(uri);
        if (refuse)
            return std::unexpected("no browser installed");
        return {};
    }

    std::vector<std::string> opened;
    bool refuse = false;
};

class SocialTest : public ::testing::Test {
protected:
    SocialTest()
    {
        ada.use_opener(&opener);
        bob.use_opener(&opener);
    }

    // The one request the server received since the last clear, as (method, target, body).
    fake_backend::RecordedRequest only_request()
    {
        auto requests = server.requests();
        EXPECT_EQ(requests.size(), 1u);
        return requests.empty() ? fake_backend::RecordedRequest{} : requests.back();
    }

    std::string error_of(std::string_view name, const json::Value& args)
    {
        auto reply = ada.invoke(name, args);
        EXPECT_FALSE(reply) << name << " succeeded: " << (reply ? reply->dump() : "");
        return reply ? std::string() : reply.error();
    }

    fake_backend::FakeBackend server;
    fake_backend::SocialRoutes social{server};
    std::string ada_id = server.add_account("ada@example.com", "secret-password", "Ada");
    std::string bob_id = server.add_account("bob@example.com", "secret-password", "Bob");
    devices::CommandDevice ada{social_commands(), server, ada_id};
    devices::CommandDevice bob{social_commands(), server, bob_id};
    RecordingOpener opener;
};

}  // namespace social_test
