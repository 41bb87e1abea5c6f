// The operator's command line, through the zintra-server executable itself, on
// the database of a server that keeps running beside it (SQLite and PostgreSQL):
// accounts made, listed, disabled, enabled, given a new password and deleted; the
// master key rotated (also after an interruption) with everything still readable;
// migration, compaction and a SQLite backup.
#include <gtest/gtest.h>

#include <fstream>

#include "admin_command.hpp"
#include "base64/base64.hpp"
#include "server/store/vault.hpp"
#include "server_fixture.hpp"

namespace server_tests {
namespace {

using http::Method;

// Joins the two views the tests compare: commands run as a separate process on the fixture's data
// folder and database, and requests sent to the fixture's server over HTTP.
class Admin : public ServerTest {
protected:
    // `zintra-server admin WORDS... --data DATA [--database URL]`, with `input` on standard input.
    Ran admin(std::vector<std::string> words, const std::string& input = "")
    {
        // Reads `config_.database` at each call, so a test can point later commands at another
        // database.
        return run_admin(std::move(words), folder_, config_.database, input);
    }

    Reply login(const std::string& email, const std::string& password)
    {
        return call(Method::Post, "/v1/auth/login", sign_in_body(email, password));
    }
    // Sends the token and hands back the raw reply, so the same call serves accepted and refused
    // tokens.
    Reply refresh(const std::string& token)
    {
        return call(Method::Post, "/v1/auth/refresh", json::Value{{"refreshToken", token}}.dump());
    }

    const std::string password_ = "a long enough password";
};

TEST_P(Admin, AccountsAreMadeListedDisabledEnabledResetAndDeletedFromTheCommandLine)
{
    const std::string email = unique_email();
    // The password arrives on standard input, ended by a newline; the login below works only if
    // that newline is not taken as part of it.
    Ran added = admin({"user", "add", email, "--display-name", "Ann Admin"}, password_ + "\n");
    ASSERT_EQ(added.status, 0) << added.err;
    EXPECT_TRUE(added.out.starts_with("added " + email)) << added.out;
    // The whole error output is compared, so nothing else may be printed beside the sentence.
    EXPECT_EQ(admin({"user", "add", email}, password_ + "\n").err, "zintra-server admin: Email already registered\n");
    EXPECT_TRUE(admin({"user", "add", unique_email()}, "short\n").err.contains("at least 12 characters"));
    // The input defaults to empty. The command must fail instead of making an account without a
    // password.
    EXPECT_EQ(admin({"user", "add", unique_email()}).status, 1) << "no password on standard input";

    // The account was made by another process, and the running server has to see it without a
    // restart.
    Reply signed_in = login(email, password_);
    ASSERT_EQ(signed_in.status, 200u) << signed_in.body;
    EXPECT_EQ(signed_in.json()["user"]["displayName"], "Ann Admin");
    Ran listed = admin({"user", "list"});
    ASSERT_EQ(listed.status, 0) << listed.err;
    EXPECT_TRUE(listed.out.contains(email)) << listed.out;
    EXPECT_TRUE(listed.out.contains("active")) << listed.out;

    ASSERT_EQ(admin({"user", "disable", email}).status, 0);
    // The password is right, so the refusal is 403 with its own code and not the 401 of a wrong
    // password.
    Reply refused = login(email, password_);
    EXPECT_EQ(refused.status, 403u);
    EXPECT_EQ(refused.json()["error"]["code"], "account_disabled") << refused.body;
    EXPECT_EQ(refresh(signed_in.json()["refreshToken"]).status, 401u) << "the session ended with the disabling";
    EXPECT_TRUE(admin({"user", "list"}).out.contains("disabled"));
    ASSERT_EQ(admin({"user", "enable", email}).status, 0);
    // A new session is opened here because the first ended with the disabling; it is the one the
    // reset must end.
    Reply again = login(email, password_);
    ASSERT_EQ(again.status, 200u) << again.body;

    const std::string renewed = "another long password";
    ASSERT_EQ(admin({"user", "reset-password", email}, renewed + "\n").status, 0);
    EXPECT_EQ(login(email, password_).status, 401u);
    EXPECT_EQ(refresh(again.json()["refreshToken"]).status, 401u) << "a reset ends every session";
    EXPECT_EQ(login(email, renewed).status, 200u);

    // Status 2 marks a command that was called wrongly, 1 one that was understood but failed.
    EXPECT_EQ(admin({"user", "delete", email}).status, 2) << "a deletion is confirmed with --yes";
    // Still signing in shows that the unconfirmed deletion changed nothing.
    EXPECT_EQ(login(email, renewed).status, 200u);
    ASSERT_EQ(admin({"user", "delete", email, "--yes"}).status, 0);
    EXPECT_EQ(login(email, renewed).status, 401u);
    EXPECT_FALSE(admin({"user", "list"}).out.contains(email));
    // The account is gone by now, so the same address serves as an unknown one.
    Ran unknown = admin({"user", "disable", email});
    EXPECT_EQ(unknown.status, 1);
    EXPECT_TRUE(unknown.err.contains("there is no account with the e-mail")) << unknown.err;
}

TEST_P(Admin, ARotatedKeyStillOpensEveryRecordSessionAndFileEvenAfterAnInterruption)
{
    Account account = registered();
    // One record, one attachment and one refreshed session are laid down first; each is read back
    // after every change of key.
    const std::string task = R"({"createdAt":1,"id":"t1","title":"Kept through the rotation","updatedAt":2})";
    ASSERT_EQ(call_as(account, Method::Put, "/v1/workspace/tasks/t1", task).status, 200u);
    const std::string bytes = "a file sealed under the master key";
    Reply uploaded = call_as(account, Method::Post, "/v1/attachments",
                             json::Value{{"fileName", "kept.txt"},
                                         {"mime", "text/plain"},
                                         {"dataBase64", base64::encode(bytes, base64::standard_padded)}}
                                 .dump());
    ASSERT_EQ(uploaded.status, 201u) << uploaded.body;
    // A refresh leaves the successor pair sealed for a lost answer.
    Reply refreshed = refresh(account.refresh);
    ASSERT_EQ(refreshed.status, 200u);
    const auto key_file = folder_ / "server.key";
    // Can be run repeatedly because it resends the old refresh token and never spends the
    // successor. Using the successor would make the next resend count as reuse and end the
    // session. The other reads go through a fresh login instead.
    auto still_readable = [&](const std::string& why) {
        SCOPED_TRACE(why);
        // The stored pair has to be opened under the present key to be answered again, so a match
        // shows that it survived.
        EXPECT_EQ(refresh(account.refresh).json()["refreshToken"], refreshed.json()["refreshToken"]);
        Reply signed_in = login(account.email, account.password);
        ASSERT_EQ(signed_in.status, 200u);
        Account again = account;
        adopt(again, signed_in);
        EXPECT_EQ(call_as(again, Method::Get, "/v1/workspace/tasks").json()[0]["title"], "Kept through the rotation");
        EXPECT_EQ(call_as(again, Method::Get, "/v1/attachments/" + uploaded.json()["id"].get<std::string>()).body,
                  bytes);
    };

    // The second round starts from the key the first one left, so the data passes through two
    // rotations.
    for (bool interrupted : {false, true}) {
        SCOPED_TRACE(interrupted ? "resumed after an interruption" : "in one go");
        // The server is down while the key file changes and is started again afterwards to pick up
        // the new one.
        stop_server();
        // Taken before any rotation step, so it is the old key in both rounds.
        const std::string before = file_text(key_file);
        if (interrupted) {
            // Stopped after the new key replaced the old one, before anything was sealed anew.
            ASSERT_TRUE(server_store::Vault::begin_rotation(key_file));
            // Nothing has been sealed anew yet, so the data opens only if the server still finds
            // the previous key beside the new one.
            start();
            still_readable("with both keys, before the rotation finished");
            stop_server();
        }
        Ran rotated = admin({"rotate-key"});
        ASSERT_EQ(rotated.status, 0) << rotated.err;
        // The command must notice the half-done rotation and carry it on; in the uninterrupted
        // round the word must be absent.
        EXPECT_EQ(rotated.out.contains("resuming"), interrupted) << rotated.out;
        // The previous key goes once the rotation is complete. If it went earlier, records still
        // sealed under it would be lost.
        EXPECT_FALSE(std::filesystem::exists(server_store::Vault::previous_key_path(key_file)));
        EXPECT_NE(file_text(key_file), before);
        EXPECT_EQ(file_text(key_file).size(), 32u);
        start();
        // With the previous key gone, what is read here must have been sealed under the new one.
        still_readable("after the rotation");
    }
}

TEST_P(Admin, MigrateCompactAndBackupRunOnTheServersDatabase)
{
    Account account = registered();
    // The fixture's server has already been using this database, so migrating it again must
    // succeed.
    EXPECT_EQ(admin({"migrate"}).status, 0);
    Ran compacted = admin({"compact"});
    EXPECT_EQ(compacted.status, 0) << compacted.err;
    const auto copy = folder_ / "backup.sqlite3";
    Ran backed_up = admin({"backup", copy.string()});
    // A PostgreSQL database is not copied by this command; it fails and points to `pg_dump`, and
    // the rest of the test concerns the SQLite file.
    if (GetParam() == "postgresql") {
        EXPECT_EQ(backed_up.status, 1);
        EXPECT_TRUE(backed_up.err.contains("pg_dump")) << backed_up.err;
        return;
    }
    ASSERT_EQ(backed_up.status, 0) << backed_up.err;
    // The same path a second time: the first copy exists now and must be kept.
    EXPECT_EQ(admin({"backup", copy.string()}).status, 1) << "a backup never overwrites a file";
    // From here the commands open the copy, so the listing shows that the backup is a usable
    // database holding the account.
    config_.database = copy.string();
    Ran listed = admin({"user", "list"});
    EXPECT_TRUE(listed.out.contains(account.email)) << listed.out << listed.err;
}

TEST_P(Admin, HelpListsEveryCommandAndAMisuseIsAnsweredWithIt)
{
    Ran help = admin({"--help"});
    EXPECT_EQ(help.status, 0);
    // The help must name each command, so a new one belongs in this list as well.
    for (const char* command : {"user add", "user list", "user reset-password", "user disable", "user enable",
                                "user delete", "migrate", "compact", "backup", "restore", "rotate-key", "check-ai"})
        EXPECT_TRUE(help.out.contains(command)) << command;
    Ran unknown = admin({"shrink"});
    // A misuse is 2 with the reason on standard error, while the help asked for above is 0 on
    // standard output.
    EXPECT_EQ(unknown.status, 2);
    EXPECT_TRUE(unknown.err.contains("unknown command: shrink")) << unknown.err;
    Ran ai = admin({"check-ai"});
    // The command is known but cannot succeed without a configured assistant, hence 1 and not 2.
    EXPECT_EQ(ai.status, 1);
    EXPECT_TRUE(ai.err.contains("The assistant isn't set up on this Zintra server yet.")) << ai.err;
}

INSTANTIATE_TEST_SUITE_P(Stores, Admin, ::testing::ValuesIn(stores()));

}  // namespace
}  // namespace server_tests
