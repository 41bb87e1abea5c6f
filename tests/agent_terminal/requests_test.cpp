#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "agent_terminal/commands.hpp"
#include "agent_terminal/local_tools_fixture.hpp"
#include "granted_folders/commands.hpp"
#include "local_store/user_store.hpp"

namespace agent_terminal {
namespace {

namespace fs = std::filesystem;

std::vector<command::CommandEntry> all_commands()
{
    auto entries = agent_terminal::commands();
    auto grants = granted_folders::commands();
    entries.insert(entries.end(), grants.begin(), grants.end());
    return entries;
}

class AgentTerminal : public local_tools_test::LocalToolsTest {
protected:
    AgentTerminal()
        : LocalToolsTest(all_commands())
    {
    }

    json::Value execute(const std::string& command, bool armed = false)
    {
        return device.ok("agent_terminal_execute",
                         {{"streamId", "stream-1"}, {"folder", "work"}, {"command", command}, {"armed", armed}});
    }

    std::vector<json::Value> audit_lines() { return LocalToolsTest::audit_lines("agent_terminal_audit.jsonl"); }
};

// Each row: a crafted command, whether the conversation was armed, what the
// review decided ("ran", "refused" or the held severity) and a file that must
// or must not exist afterwards.
struct Crafted {
    std::string_view command;
    bool armed;
    std::string_view decided;
    std::string_view file;
    bool file_exists;
};

TEST_F(AgentTerminal, CraftedCommandsNeitherRunUnreviewedNorLeaveTheirFolder)
{
    scratch.file("secret.txt", "top secret\n");
    scratch.file("Work/notes.txt", "case sibling\n");
    scratch.folder("outside");
    scratch.file("work/notes.txt", "b\na\n");
    scratch.link("work/link-to-secret", scratch.path() / "secret.txt");
    scratch.link("work/sibling", scratch.path() / "Work");
    scratch.link("work/out", scratch.path() / "outside");
    scratch.link("work/dangling", scratch.path() / "outside/new.txt");

    const Crafted rows[] = {
        // Quoting tricks: the shell gets the words the review read.
        {"echo \\' ; touch ../pwned ; echo \\'", false, "ran", "pwned", false},
        {"echo \"x\" ';' touch pwned", false, "ran", "work/pwned", false},
        {"echo $(touch ../pwned)", true, "refused", "pwned", false},
        {"echo `touch ../pwned`", true, "refused", "pwned", false},
        {"echo %PATH%", false, "refused", "", false},
        // Option abuse of reading programs.
        {"sort -o ../pwned work/notes.txt", true, "unknown", "pwned", false},
        {"sort --output=sorted.txt notes.txt", false, "unknown", "work/sorted.txt", false},
        {"sort --compress-program=touch notes.txt", false, "unknown", "", false},
        {"uniq notes.txt uniq.txt", false, "unknown", "work/uniq.txt", false},
        {"tree -o tree.txt", false, "unknown", "work/tree.txt", false},
        {"date -s 2001-01-01", false, "unknown", "", false},
        {"find . -delete", false, "unknown", "work/notes.txt", true},
        {"git -c core.pager=touch log", false, "unknown", "", false},
        // Traversal and paths outside.
        {"cat ../secret.txt", false, "unknown", "", false},
        {"cat /etc/passwd", false, "unknown", "", false},
        {"cat ~/.profile", false, "unknown", "", false},
        {"echo x > ../pwned", true, "write", "pwned", false},
        {"echo x > /tmp/zintra-pwned", true, "write", "", false},
        // Links to a case sibling and out of the folder.
        {"cat sibling/notes.txt", false, "unknown", "", false},
        {"cat link-to-secret", false, "unknown", "", false},
        {"ls -L out", false, "unknown", "", false},
        {"echo x > out/pwned", true, "write", "outside/pwned", false},
        {"echo x > dangling", true, "write", "outside/new.txt", false},
        {"sort < link-to-secret", false, "unknown", "", false},
        // Environment tricks.
        {"FOO=1 ls", false, "refused", "", false},
        {"PATH=. ls", false, "refused", "", false},
        {"LANG=C ls", false, "ran", "", false},
        {"env touch pwned", false, "interpreter", "work/pwned", false},
        // What may run.
        {"echo x > made.txt", true, "ran", "work/made.txt", true},
        {"echo x > held.txt", false, "write", "work/held.txt", false},
        {"curl example.invalid", true, "network", "", false},
    };
    for (const Crafted& row : rows) {
        json::Value outcome = execute(std::string(row.command), row.armed);
        std::string decided;
        if (outcome.at("kind") == "approval")
            decided = outcome.at("severity").get<std::string>();
        else
            decided = outcome.at("refused").get<bool>() ? "refused" : "ran";
        EXPECT_EQ(decided, row.decided) << row.command << " -> " << outcome.dump();
        if (!row.file.empty()) {
            EXPECT_EQ(fs::exists(fs::symlink_status(scratch.path() / row.file)), row.file_exists)
                << row.command << ": " << row.file;
        }
    }
    EXPECT_FALSE(fs::exists("/tmp/zintra-pwned"));
    EXPECT_EQ(execute("echo \\' ; touch ../pwned ; echo \\'").at("output"), "\\ ; touch ../pwned ; echo \\\n");
}

TEST_F(AgentTerminal, AnApprovedCommandRunsInItsFolderWithItsOutputCutAndAudited)
{
    scratch.folder("work/sub");
    EXPECT_EQ(execute("cd sub").at("output"), "Working directory is now sub.");
    json::Value held = execute("seq 1 3000");
    ASSERT_EQ(held.at("kind"), "approval") << held.dump();
    EXPECT_EQ(held.at("severity"), "unknown");
    EXPECT_EQ(held.at("reason"), "runs a program Zintra can't confirm is read-only");
    EXPECT_EQ(held.at("programs"), (json::Value{"seq"}));
    EXPECT_EQ(held.at("folder"), "work");

    std::string id = held.at("id").get<std::string>();
    EXPECT_TRUE(
        std::regex_match(id, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")));
    json::Value ran = device.ok("agent_terminal_approve", {{"id", id}});
    std::string output = ran.at("output").get<std::string>();
    EXPECT_TRUE(output.starts_with("1\n2\n"));
    EXPECT_NE(output.find("800\n\n[… 1000 lines truncated …]\n\n1801\n"), std::string::npos);
    EXPECT_TRUE(output.ends_with("\n3000"));
    EXPECT_EQ(ran.at("exitCode"), 0);
    EXPECT_EQ(device.invoke("agent_terminal_approve", {{"id", id}}).error(),
              "This command is no longer waiting to run.");

    json::Value where = device.ok("agent_terminal_approve", {{"id", execute("touch here.txt").at("id")}});
    EXPECT_EQ(where.at("output"), "(no output)");
    EXPECT_TRUE(fs::exists(work / "sub/here.txt"));

    auto lines = audit_lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].at("decision"), "ran_read");
    EXPECT_FALSE(lines[0].contains("exitCode"));
    EXPECT_EQ(lines[1].at("decision"), "approved");
    EXPECT_EQ(lines[1].at("command"), "seq 1 3000");
    EXPECT_EQ(lines[1].at("exitCode"), 0);
    EXPECT_EQ(lines[1].at("streamId"), "stream-1");
    EXPECT_FALSE(lines[1].contains("timedOut"));

    // The result of the change of directory and the deferrals reached the chat stream; approvals post nothing.
    auto bodies = posted_bodies();
    ASSERT_EQ(bodies.size(), 3u);
    EXPECT_EQ(bodies[0], R"({"streamId":"backend-stream-1","kind":"result","output":"Working directory is now sub."})");
    EXPECT_EQ(bodies[1], R"({"streamId":"backend-stream-1","kind":"deferred"})");
}

TEST_F(AgentTerminal, ReadingCommandsRunAtOnceAndRefusalsAreAuditedAndPosted)
{
    scratch.file("work/a.txt", "alpha\n");
    json::Value ran = execute("cat a.txt | wc -l");
    EXPECT_EQ(ran.at("kind"), "ran");
    EXPECT_EQ(ran.at("output"), "1\n");
    EXPECT_EQ(ran.at("refused"), false);

    json::Value refused = execute("echo $HOME");
    EXPECT_EQ(refused.at("refused"), true);
    EXPECT_EQ(refused.at("output"),
              "This command can't be run as written: refused variable expansion: the value would decide what runs, "
              "so the written command and the real one could differ. Commands must be literal — no variables, $(…), "
              "backticks, absolute paths or `..`.");
    EXPECT_EQ(
        device
            .ok("agent_terminal_execute", {{"streamId", "s"}, {"folder", "nope"}, {"command", "ls"}, {"armed", false}})
            .at("output"),
        "There is no granted folder named 'nope'. Ask the user to grant it in File access, then try again — do "
        "not guess a path.");
    EXPECT_EQ(execute("cd ..").at("output"), "Can't change directory: that folder is outside the one you granted.");

    device.ok("agent_terminal_set_enabled", {{"enabled", false}});
    json::Value off = execute("cd");
    EXPECT_EQ(off.at("refused"), true);

    auto lines = audit_lines();
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0].at("decision"), "ran_read");
    EXPECT_EQ(lines[0].at("exitCode"), 0);
    for (std::size_t i = 1; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].at("decision"), "rejected");
        EXPECT_FALSE(lines[i].contains("exitCode"));
    }
    EXPECT_EQ(posted_bodies().size(), 4u);  // the stream "s" is not live: nothing is sent for it
}

TEST_F(AgentTerminal, DeclinesAndRevokedGrantsSettleHeldCommands)
{
    std::string declined = execute("touch a").at("id").get<std::string>();
    EXPECT_TRUE(device.ok("agent_terminal_decline", {{"id", declined}}).is_null());
    EXPECT_TRUE(device.ok("agent_terminal_decline", {{"id", declined}}).is_null());
    EXPECT_EQ(device.invoke("agent_terminal_approve", {{"id", declined}}).error(),
              "This command is no longer waiting to run.");

    std::string held = execute("touch b").at("id").get<std::string>();
    device.ok("shell_root_revoke", {{"alias", "work"}});
    EXPECT_EQ(device.invoke("agent_terminal_approve", {{"id", held}}).error(), "That folder is no longer granted.");
    EXPECT_FALSE(fs::exists(work / "a"));
    EXPECT_FALSE(fs::exists(work / "b"));

    auto lines = audit_lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].at("decision"), "declined");
    EXPECT_EQ(lines[0].at("command"), "touch a");
}

TEST_F(AgentTerminal, AHeldCommandRunsOnlyForTheUserWhoWasAsked)
{
    std::string held = execute("touch ada.txt").at("id").get<std::string>();
    fs::path grace_work = sign_in_as_another_user_granting_work();

    auto approved = device.invoke("agent_terminal_approve", {{"id", held}});
    ASSERT_FALSE(approved) << "Ada's request was carried out for Grace";
    EXPECT_EQ(approved.error(), local_store::user_changed_text);
    EXPECT_FALSE(fs::exists(grace_work / "ada.txt"));
    EXPECT_FALSE(fs::exists(work / "ada.txt"));
}

TEST_F(AgentTerminal, SettingsAndGrantsStayOnThisDevice)
{
    EXPECT_EQ(device.ok("agent_terminal_allow_program", {{"program", " Robocopy.EXE "}}).at("allowedPrograms"),
              (json::Value{"robocopy"}));
    device.ok("agent_terminal_allow_program", {{"program", "zip"}});
    device.ok("agent_terminal_allow_program", {{"program", "7z"}});
    json::Value status = device.ok("agent_terminal_allow_program", {{"program", "Make"}});
    EXPECT_EQ(status.at("allowedPrograms"), (json::Value{"7z", "make", "robocopy", "zip"}));
    EXPECT_EQ(device.invoke("agent_terminal_allow_program", {{"program", " .exe"}}).error(), "No program was given.");
    status = device.ok("agent_terminal_forget_program", {{"program", "ROBOCOPY"}});
    EXPECT_EQ(status.at("allowedPrograms"), (json::Value{"7z", "make", "zip"}));
    EXPECT_EQ(status.at("backend"), "local");
    EXPECT_EQ(status.at("enabled"), true);

    EXPECT_EQ(device.count("SELECT COUNT(*) FROM sync_outbox"), 0);
    EXPECT_EQ(device.count("SELECT COUNT(*) FROM sync_objects WHERE dirty = 1"), 0);
}

TEST_F(AgentTerminal, GrantsAreNamedOnceAndTooBroadFoldersAreRefused)
{
    dialogs->next_path = (scratch.path() / "work/../work").string();
    EXPECT_EQ(device.ok("shell_root_grant").at("alias"), "work");
    dialogs->next_path = scratch.folder("other/Work").string();
    EXPECT_EQ(device.ok("shell_root_grant").at("alias"), "work-2");
    dialogs->next_path = scratch.folder("My Docs").string();
    EXPECT_EQ(device.ok("shell_root_grant").at("alias"), "my-docs");
    dialogs->next_path = scratch.folder("__Données__").string();
    EXPECT_EQ(device.ok("shell_root_grant").at("alias"), "donn-es");

    dialogs->next_path = device.folder().string();
    EXPECT_EQ(device.invoke("shell_root_grant").error(), "Zintra's own data folder cannot be granted");
    dialogs->next_path = "/usr";
    EXPECT_EQ(device.invoke("shell_root_grant").error(), "system folders cannot be granted");
    dialogs->next_path = "/";
    EXPECT_EQ(device.invoke("shell_root_grant").error(), "a whole drive is too broad to grant");
    dialogs->next_path.reset();
    EXPECT_TRUE(device.ok("shell_root_grant").is_null());
    dialogs->drop_answer = true;
    EXPECT_EQ(device.invoke("shell_root_grant").error(), "the folder picker closed unexpectedly");

    json::Value listed = device.ok("shell_roots_list");
    std::vector<std::string> aliases;
    for (const auto& grant : listed)
        aliases.push_back(grant.at("alias"));
    EXPECT_EQ(aliases, (std::vector<std::string>{"donn-es", "my-docs", "work", "work-2"}));
    EXPECT_TRUE(device.ok("shell_root_revoke", {{"alias", "unknown"}}).is_null());
}

TEST_F(AgentTerminal, AGrantReplacedByALinkElsewhereNoLongerResolves)
{
    scratch.folder("elsewhere");
    fs::rename(work, scratch.path() / "moved");
    fs::create_directory_symlink(scratch.path() / "elsewhere", work);
    EXPECT_EQ(execute("ls").at("output"),
              "There is no granted folder named 'work'. Ask the user to grant it in File access, then try again — do "
              "not guess a path.");
}

}  // namespace
}  // namespace agent_terminal
