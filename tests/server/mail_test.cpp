// Mail read by the server: the IMAP reader's parsing of what servers answer,
// its session against the scripted IMAP server on 127.0.0.1 (real IMAP over
// TCP through libcurl), and automations waiting for mail, run for new mail
// that their filter takes and for nothing else.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "clock/now_millis.hpp"
#include "fake_imap/fake_imap.hpp"
#include "fake_provider/fake_provider.hpp"
#include "server/mail/imap.hpp"
#include "server/mail/public_address.hpp"
#include "server_fixture.hpp"

namespace server_tests {
namespace {

using fake_provider::text_reply;
using http::Method;
using server_mail::Envelope;
using server_mail::ImapSession;

constexpr const char* mailbox_user = "ada@example.org";
constexpr const char* mailbox_password = "pa\"ss word\\7";

template <class Condition>
bool eventually(Condition condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

std::size_t count_starting(const std::vector<std::string>& commands, std::string_view part)
{
    return static_cast<std::size_t>(
        std::ranges::count_if(commands, [&](const std::string& line) { return line.find(part) != std::string::npos; }));
}

TEST(ImapAnswers, StatusSearchAndEnvelopesAreReadAsServersWriteThem)
{
    using State = std::optional<std::pair<std::int64_t, std::int64_t>>;
    auto state = [](const char* answer) -> State {
        auto read = server_mail::read_status(answer);
        return read ? State(std::pair(read->uid_validity, read->uid_next)) : std::nullopt;
    };
    EXPECT_EQ(state("* STATUS INBOX (UIDNEXT 12 UIDVALIDITY 3)\r\n"), State({3, 12}));
    EXPECT_EQ(state("* STATUS \"INBOX\" (MESSAGES 4 UIDVALIDITY 9 UIDNEXT 5)\r\n"), State({9, 5}));
    EXPECT_EQ(state("* STATUS INBOX (MESSAGES 4)\r\n"), std::nullopt);

    EXPECT_EQ(server_mail::read_search("* SEARCH 9 3 12\r\n"), (std::vector<std::int64_t>{3, 9, 12}));
    EXPECT_TRUE(server_mail::read_search("* SEARCH\r\n").empty());

    const auto envelopes = server_mail::read_envelopes(
        "* 1 FETCH (UID 4 ENVELOPE (\"Mon, 7 Feb 1994\" \"The \\\"big\\\" invoice\" ((\"Ann Lee\" NIL \"ann\" "
        "\"example.org\")) NIL NIL NIL NIL NIL NIL \"<a@b>\"))\r\n"
        "* 2 FETCH (UID 7 ENVELOPE (NIL \"Lunch\" ((NIL NIL \"bob\" \"example.org\")) NIL NIL NIL NIL NIL NIL NIL))\r\n"
        "* 3 FETCH (UID 9 ENVELOPE (NIL {12}\r\n"
        "* 4 FETCH (ENVELOPE (NIL \"no uid\" NIL NIL NIL NIL NIL NIL NIL NIL))\r\n");
    ASSERT_EQ(envelopes.size(), 3u);
    EXPECT_EQ(envelopes[0].uid, 4);
    EXPECT_EQ(envelopes[0].subject, "The \"big\" invoice");
    EXPECT_EQ(envelopes[0].from, "Ann Lee <ann@example.org>");
    EXPECT_EQ(envelopes[1].from, "bob@example.org");
    // A literal's bytes never reach the reader: the message stands, its subject unknown.
    EXPECT_EQ(envelopes[2].uid, 9);
    EXPECT_EQ(envelopes[2].subject, "");

    EXPECT_EQ(server_mail::quoted("a\"b\\c"), "\"a\\\"b\\\\c\"");
    EXPECT_EQ(server_mail::quoted("line\r\nA2 DELETE INBOX"), std::nullopt);
}

TEST(ImapSession, ReadsTheInboxLeavingItsFlagsAndNeverRepeatsThePassword)
{
    fake_imap::FakeImap imap(mailbox_user, mailbox_password);
    imap.deliver({"", "bob@example.org", "Lunch"});
    imap.deliver({"Ann", "ann@example.org", "Invoice 1"});
    imap.deliver({"Ann", "ann@example.org", "INVOICE 2 (final)"});
    ImapSession session({"127.0.0.1", imap.port(), mailbox_user, mailbox_password, true});
    auto inbox = session.inbox_state();
    ASSERT_TRUE(inbox) << inbox.error();
    EXPECT_EQ(inbox->uid_validity, 1000);
    EXPECT_EQ(inbox->uid_next, 4);
    auto invoices = session.search(1, {std::nullopt, "invoice"});
    ASSERT_TRUE(invoices) << invoices.error();
    EXPECT_EQ(*invoices, (std::vector<std::int64_t>{2, 3}));
    // Past the last message, "4:*" still names it on the server; the reader drops it.
    auto none = session.search(3, {});
    ASSERT_TRUE(none) << none.error();
    EXPECT_TRUE(none->empty());
    auto from_ann = session.search(0, {"ANN <ann@", std::nullopt});
    ASSERT_TRUE(from_ann);
    EXPECT_EQ(*from_ann, (std::vector<std::int64_t>{2, 3}));
    auto envelopes = session.envelopes(*invoices);
    ASSERT_TRUE(envelopes) << envelopes.error();
    ASSERT_EQ(envelopes->size(), 2u);
    EXPECT_EQ((*envelopes)[1].subject, "INVOICE 2 (final)");
    EXPECT_EQ((*envelopes)[1].from, "Ann <ann@example.org>");
    auto accented = session.search(0, {std::nullopt, "café"});
    ASSERT_TRUE(accented);

    const auto commands = imap.commands();
    EXPECT_EQ(count_starting(commands, " LOGIN "), 1u) << "one connection serves the session";
    EXPECT_EQ(count_starting(commands, "CHARSET UTF-8"), 1u) << "a filter beyond ASCII was sent without its charset";
    for (const std::string& line : commands) {
        EXPECT_EQ(line.find("STORE"), std::string::npos) << line;
        EXPECT_EQ(line.find("BODY["), std::string::npos) << "a fetch that marks mail as read: " << line;
    }

    ImapSession wrong({"127.0.0.1", imap.port(), mailbox_user, "not the password \"7\"", true});
    auto refused = wrong.inbox_state();
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().find("127.0.0.1"), std::string::npos) << refused.error();
    EXPECT_EQ(refused.error().find("not the password"), std::string::npos) << refused.error();

    // A line break in a password would end the login and start a command: nothing is sent.
    const std::size_t before = imap.commands().size();
    ImapSession injected({"127.0.0.1", imap.port(), mailbox_user, "x\r\nA9 DELETE INBOX", true});
    EXPECT_FALSE(injected.inbox_state());
    EXPECT_EQ(imap.commands().size(), before);
}

TEST(MailboxAddresses, OnlyPublicInternetAddressesAreReachedForAUsersMailbox)
{
    for (const char* address : {"93.184.216.34", "8.8.8.8", "172.32.0.1", "100.128.0.1", "192.169.0.1",
                                "2606:4700::1111", "2a00:1450::1", "::ffff:8.8.8.8"})
        EXPECT_TRUE(server_mail::is_public_address(address)) << address;
    for (const char* address : {"127.0.0.1",
                                "127.9.9.9",
                                "10.0.0.1",
                                "172.16.5.4",
                                "172.31.255.255",
                                "192.168.1.1",
                                "169.254.169.254",
                                "100.64.0.1",
                                "0.0.0.0",
                                "192.0.0.8",
                                "198.18.0.1",
                                "224.0.0.1",
                                "239.1.1.1",
                                "255.255.255.255",
                                "::1",
                                "::",
                                "fe80::1",
                                "fd00::1",
                                "fc00::1",
                                "ff02::1",
                                "::ffff:127.0.0.1",
                                "::ffff:10.0.0.1",
                                "::127.0.0.1",
                                "2001:db8::1",
                                "imap.example.org",
                                ""})
        EXPECT_FALSE(server_mail::is_public_address(address)) << address;
}

TEST(ImapSession, AMailboxOnALocalAddressIsNeverConnectedToUnlessTheAdministratorListsItsHost)
{
    fake_imap::FakeImap imap(mailbox_user, mailbox_password);
    for (const char* host : {"127.0.0.1", "localhost"}) {
        ImapSession session({host, imap.port(), mailbox_user, mailbox_password, false});
        auto refused = session.inbox_state();
        ASSERT_FALSE(refused) << host;
        EXPECT_EQ(refused.error(), "The mailbox at " + std::string(host) +
                                       " is on a private or local network address, which this server does not "
                                       "connect to.");
    }
    EXPECT_TRUE(imap.commands().empty()) << "the mailbox was spoken to";
    ImapSession listed({"127.0.0.1", imap.port(), mailbox_user, mailbox_password, true});
    EXPECT_TRUE(listed.inbox_state());
}

TEST(ImapSession, AServerThatStopsAnsweringRunsIntoTheTimeLimit)
{
    fake_imap::FakeImap imap(mailbox_user, mailbox_password);
    imap.go_silent();
    server_mail::ImapLimits limits;
    limits.request = std::chrono::milliseconds(300);
    ImapSession session({"127.0.0.1", imap.port(), mailbox_user, mailbox_password, true}, limits);
    const auto started = std::chrono::steady_clock::now();
    auto inbox = session.inbox_state();
    EXPECT_FALSE(inbox);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
}

class MailAutomations : public ServerTest {
protected:
    void configure(server_main::Config& config) override
    {
        config.automation_scan_interval = std::chrono::milliseconds(50);
        config.automation_shortest_interval = std::chrono::milliseconds(100);
        config.integrations = {{"plainImapHosts", {"127.0.0.1"}}};
        config.ai.base_url = provider_.base_url();
        config.ai.models = {server_ai::ModelSetting{"meta-llama/llama-3.1-8b", "llama3.1:8b", "Llama 3.1 8B", 131072}};
        config.ai.default_model = "meta-llama/llama-3.1-8b";
    }
    void SetUp() override
    {
        ServerTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        owner_ = registered();
    }

    json::Value runs() { return call_as(owner_, Method::Get, "/v1/workspace/automationRuns").json(); }
    // Waits until the mailbox was looked into `more` times more.
    void looks(std::size_t more)
    {
        const std::size_t wanted = count_starting(imap_.commands(), " STATUS ") + more;
        EXPECT_TRUE(eventually([&] { return count_starting(imap_.commands(), " STATUS ") >= wanted; }));
    }

    fake_imap::FakeImap imap_{mailbox_user, mailbox_password};
    fake_provider::FakeProvider provider_;
    Account owner_;
};

TEST_P(MailAutomations, NewMailItsFilterTakesRunsTheAutomationOnceWhileAFirstLookOrARenumberingOnlyMarksTheInbox)
{
    imap_.deliver({"Ann", "ann@example.org", "Invoice from last year"});
    provider_.script({text_reply({"Filed it."}), text_reply({"Filed again."})});
    Reply connected = call_as(owner_, Method::Post, "/v1/integrations/email/credentials",
                              json::Value{{"fields",
                                           {{"username", mailbox_user},
                                            {"password", mailbox_password},
                                            {"imap_host", "127.0.0.1"},
                                            {"imap_port", std::to_string(imap_.port())}}}}
                                  .dump());
    ASSERT_EQ(connected.status, 200u) << connected.body;
    json::Value automation = {{"id", "invoices"},
                              {"title", "File invoices"},
                              {"instruction", "File each invoice."},
                              {"trigger",
                               {{"kind", "email"},
                                {"anchorAt", clock_time::now_millis() - 1000},
                                {"intervalSeconds", 1},
                                {"filter", {{"subjectContains", "invoice"}}}}},
                              {"delivery", {{"mode", "silent"}}},
                              {"enabled", true},
                              {"status", "active"},
                              {"runCount", 0},
                              {"createdAt", 1},
                              {"updatedAt", 5}};
    ASSERT_EQ(call_as(owner_, Method::Put, "/v1/workspace/automations/invoices", automation.dump()).status, 200u);
    // The first look marks where the inbox stands, the next finds nothing new.
    looks(2);
    EXPECT_TRUE(runs().empty()) << "mail from before the first look started a run";

    imap_.deliver({"Bob", "bob@example.org", "Lunch?"});
    imap_.deliver({"Ann", "ann@example.org", "Invoice 42"});
    ASSERT_TRUE(eventually([&] { return runs().size() == 1; }));
    json::Value run = runs()[0];
    EXPECT_EQ(run["trigger"], "event");
    EXPECT_EQ(run["summary"], "Filed it.");
    auto told = provider_.completions();
    ASSERT_EQ(told.size(), 1u);
    const std::string first = told[0].dump();
    EXPECT_NE(first.find("new mail arrived: 1 message"), std::string::npos) << first;
    EXPECT_NE(first.find("Ann <ann@example.org>, subject \\\"Invoice 42\\\""), std::string::npos) << first;
    EXPECT_EQ(first.find("Lunch"), std::string::npos) << "mail the filter refuses was told";

    // Mail the filter refuses, then the inbox numbered anew: no run for either.
    imap_.deliver({"Bob", "bob@example.org", "Lunch again"});
    looks(2);
    imap_.renumber();
    looks(2);
    imap_.deliver({"Ann", "ann@example.org", "invoice 43"});
    ASSERT_TRUE(eventually([&] { return runs().size() == 2; }));
    told = provider_.completions();
    ASSERT_EQ(told.size(), 2u);
    EXPECT_NE(told[1].dump().find("invoice 43"), std::string::npos);
    EXPECT_EQ(told[1].dump().find("Invoice 42"), std::string::npos) << "mail told to an earlier run was told again";
    looks(2);
    EXPECT_EQ(runs().size(), 2u);
    for (const std::string& line : imap_.commands())
        EXPECT_EQ(line.find("BODY["), std::string::npos) << "a fetch that marks mail as read: " << line;
    json::Value stored = call_as(owner_, Method::Get, "/v1/workspace/automations").json()[0];
    EXPECT_EQ(stored["runCount"], 2);
}

INSTANTIATE_TEST_SUITE_P(Stores, MailAutomations, ::testing::ValuesIn(stores()));

}  // namespace
}  // namespace server_tests
