/*
 * Runs one operator command from start to exit status. The arguments are split into the command's
 * own words and the settings, which go through the same reader that serves the rest of the
 * program; the words then pick the command. Key rotation, the provider check and restoring have
 * steps of their own before or instead of opening the server, so they branch off early, while the
 * others share one server opened offline. Results go to standard output, errors and prompts to
 * standard error, and each command ends in `done`, `failed`, `misused` or a plain 0.
 */
#include "server/main/admin.hpp"

#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string_view>
#include <vector>

#include "clock/now_millis.hpp"
#include "server/ai/assistant.hpp"
#include "server/ai/provider.hpp"
#include "server/auth/accounts.hpp"
#include "server/main/config.hpp"
#include "server/main/server.hpp"
#include "server/store/vault.hpp"

namespace server_main {
namespace {

// The command's own words (and its options), apart from the settings shared with `serve`.
struct Command {
    // The arguments that are neither options nor option values, in order: `user list --data DIR`
    // leaves "user" and "list".
    std::vector<std::string> words;
    std::optional<std::string> display_name;
    // Consent to a deletion that cannot be undone; `user delete` refuses to run without it.
    bool yes = false;
};

// Tells which settings are followed by a value. The split needs to know, as otherwise DIR in
// `--data DIR user list` would become the first word of the command.
bool takes_value(std::string_view flag)
{
    return flag == "--config" || flag == "--data" || flag == "--database" || flag == "--key-file" ||
           flag == "--listen" || flag == "--threads" || flag == "--tombstone-days" || flag == "--tls-cert" ||
           flag == "--tls-key";
}

// Splits the arguments into the command and the settings that read_invocation reads.
std::expected<Command, std::string> split_arguments(std::span<char* const> arguments, std::vector<char*>& settings)
{
    Command command;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string_view word = arguments[i];
        if (word == "--display-name") {
            if (i + 1 >= arguments.size())
                return std::unexpected("--display-name needs a name");
            // The increment steps over the name, so it does not turn up again as a command word.
            command.display_name = arguments[++i];
        } else if (word == "--yes") {
            command.yes = true;
        } else if (takes_value(word)) {
            settings.push_back(arguments[i]);
            // A flag at the very end is passed on without its value, and read_invocation then
            // reports the missing value.
            if (i + 1 < arguments.size())
                settings.push_back(arguments[++i]);
        } else if (word.starts_with("--")) {
            // Other options, `--help` among them, are left for read_invocation to take or to
            // refuse.
            settings.push_back(arguments[i]);
        } else {
            command.words.emplace_back(word);
        }
    }
    return command;
}

// One line of standard input; on a terminal, asked for and not echoed.
std::optional<std::string> read_password(const char* prompt)
{
    // With input from a pipe or a file there is no prompt and no terminal setting to change, so
    // scripts can hand the password in.
    const bool terminal = ::isatty(STDIN_FILENO);
    termios saved{};
    if (terminal) {
        // The prompt goes to standard error, which keeps standard output for the command's result.
        std::fputs(prompt, stderr);
        ::tcgetattr(STDIN_FILENO, &saved);
        termios quiet = saved;
        // Only the echo is switched off. Line editing stays, so the operator can still correct a
        // typing mistake before Enter.
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    std::string line;
    const bool read = static_cast<bool>(std::getline(std::cin, line));
    // The terminal is restored before the outcome of the read is looked at, so the echo comes back
    // at the end of input too.
    if (terminal) {
        ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
        // The operator's Enter was not echoed, so the cursor is moved to a new line here.
        std::fputs("\n", stderr);
    }
    // None means the input ended before a single character. An empty line comes back as an empty
    // string, and a last line without a line break still counts as read.
    if (!read)
        return std::nullopt;
    // A line with a Windows ending arrives as "secret\r", since getline takes off only the "\n".
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

int failed(const std::string& message)
{
    std::fprintf(stderr, "zintra-server admin: %s\n", message.c_str());
    return 1;
}

// For a command that was written wrongly: the help follows the message, and the status 2 lets a
// script tell this from a command that ran and failed.
int misused(const std::string& message)
{
    std::fprintf(stderr, "zintra-server admin: %s\n\n%s", message.c_str(), admin_help_text().c_str());
    return 2;
}

// Turns an outcome into an exit status; `said` is printed on success alone, so callers may word it
// as already done.
int done(const std::expected<void, std::string>& outcome, const std::string& said)
{
    if (!outcome)
        return failed(outcome.error());
    std::printf("%s\n", said.c_str());
    return 0;
}

int list_users(Server& server)
{
    auto users = server.accounts().list_users();
    if (!users)
        return failed(users.error());
    std::printf("%-36s  %-32s  %-20s  %-8s  %s\n", "id", "email", "name", "state", "sessions");
    for (const auto& user : *users)
        std::printf("%-36s  %-32s  %-20s  %-8s  %lld\n", user.id.c_str(), user.email.c_str(),
                    user.display_name.value_or("").c_str(), user.disabled ? "disabled" : "active",
                    static_cast<long long>(user.live_sessions));
    return 0;
}

// Expects at least two words, which `is_known` has checked before the server was opened.
int user_command(Server& server, const Command& command)
{
    const std::string& action = command.words.at(1);
    // Comes before the check for three words, as listing takes no e-mail address.
    if (action == "list")
        return list_users(server);
    if (command.words.size() != 3)
        return misused("`user " + action + "` needs one e-mail address");
    const std::string& email = command.words[2];
    auto& accounts = server.accounts();
    if (action == "add" || action == "reset-password") {
        // Read after the address is known to be there, so a badly written command fails without
        // asking for a password.
        auto password = read_password("Password: ");
        if (!password)
            return failed("no password on standard input");
        if (action == "reset-password")
            return done(accounts.reset_password(email, *password),
                        "password reset; every session of " + email + " has ended");
        auto id = accounts.add_user(email, *password, command.display_name);
        if (!id)
            return failed(id.error());
        std::printf("added %s as %s\n", email.c_str(), id->c_str());
        return 0;
    }
    if (action == "disable")
        return done(accounts.set_disabled(email, true), "disabled " + email + "; its sessions have ended");
    if (action == "enable")
        return done(accounts.set_disabled(email, false), "enabled " + email);
    if (action == "delete") {
        if (!command.yes)
            return misused("`user delete` removes the account and all its data for good; add --yes");
        return done(accounts.delete_user(email), "deleted " + email + " and all its data");
    }
    return misused("unknown user command: " + action);
}

// Replaces the master key in steps that can be taken up again: begin, spread the keys, seal the
// data anew, finish, spread once more. A failure returns at once and leaves the rotation open, and
// the same command run again continues it.
int rotate_key(const Config& config)
{
    auto begun = server_store::Vault::begin_rotation(config.key_path());
    if (!begun)
        return failed(begun.error());
    // False from begin_rotation means that an earlier run had already begun this rotation.
    if (!*begun)
        std::printf("resuming the key rotation that was under way\n");
    auto server = Server::open_offline(config);
    if (!server)
        return failed(server.error());
    const std::string stopped = "the rotation stopped (run the command again to finish it): ";
    // The servers that run seal under the new key before anything is sealed anew.
    if (auto spread = (*server)->spread_keys(config.key_path()); !spread)
        return failed(stopped + spread.error());
    if (auto resealed = (*server)->reseal_under_current_key(); !resealed)
        return failed(stopped + resealed.error());
    // Finishing waits for the resealing to succeed, because until then some data may still be
    // sealed under the old key.
    if (auto finished = server_store::Vault::finish_rotation(config.key_path()); !finished)
        return failed(finished.error());
    // The key file has been through finish_rotation since the keys were first spread, so they are
    // spread again from its final state. The closing message appears only if this succeeds too.
    return done((*server)->spread_keys(config.key_path()),
                "every data key and stored file is now sealed under the new key in " + config.key_path().string());
}

// Asks the configured provider one short question and prints its answer. It needs the settings
// alone and leaves the server's data and database unopened.
int check_ai(const Config& config)
{
    if (!config.ai.configured())
        return failed(std::string(server_ai::not_configured_text));
    auto provider = server_ai::Provider::build(config.ai);
    if (!provider)
        return failed(provider.error());
    // No particular model is asked for. If the settings name none, the request carries an empty
    // model name and the " with " part is left out of the printed line.
    auto model = config.ai.model_for(std::nullopt);
    server_ai::CompletionRequest request;
    request.model = model ? model->upstream_name() : std::string();
    request.messages.push_back({{"role", "user"}, {"content", "Answer with the single word: ready"}});
    // The first callback drops the text it is handed, since the whole answer is printed from the
    // result below.
    auto answer = (*provider)->complete(
        request, [](std::string_view) {}, [] { return false; });
    if (!answer)
        return failed(config.ai.base_url + ": " + answer.error().message);
    std::printf("%s answers%s%s: %s\n", config.ai.base_url.c_str(), request.model.empty() ? "" : " with ",
                request.model.c_str(), answer->text.c_str());
    return 0;
}

// The commands that work on the opened server, with their number of words.
bool is_known(const std::vector<std::string>& words)
{
    // `words` must not be empty. The action after `user` is not checked here: user_command reports
    // one it does not know.
    if (words[0] == "user")
        return words.size() >= 2;
    if (words[0] == "migrate" || words[0] == "compact")
        return words.size() == 1;
    // The backup file is optional: without it, `restore` works on a database that other tools have
    // already put back.
    if (words[0] == "restore")
        return words.size() <= 2;
    return words[0] == "backup" && words.size() == 2;
}

// A SQLite backup put in place of the database, as one rename, with the old write-ahead
// log gone: left beside the copy, it would be replayed into it.
std::expected<void, std::string> put_back(const Config& config, const std::filesystem::path& backup)
{
    const std::string database = config.database_location();
    if (database.starts_with("postgres"))
        return std::unexpected("a PostgreSQL database is restored with pg_restore; then run `restore` without a file");
    if (!std::filesystem::is_regular_file(backup))
        return std::unexpected("there is no backup file " + backup.string());
    // The copy is made beside the database, so both are in one folder and the later rename does
    // not have to cross file systems.
    const std::filesystem::path incoming = database + ".restoring";
    std::error_code failed;
    std::filesystem::copy_file(backup, incoming, std::filesystem::copy_options::overwrite_existing, failed);
    // Returning here leaves the old database and its log untouched; they are given up only once
    // the copy is complete.
    if (failed)
        return std::unexpected("cannot copy " + backup.string() + ": " + failed.message());
    // The two files may well not exist, for instance after a clean shutdown; removing a missing
    // file is no error.
    for (const char* suffix : {"-wal", "-shm"})
        std::filesystem::remove(database + suffix, failed);
    std::filesystem::rename(incoming, database, failed);
    if (failed)
        return std::unexpected("cannot put the backup in place: " + failed.message());
    return {};
}

int restore(const Config& config, const std::vector<std::string>& words)
{
    // The file is put in place before the server is opened, as opening it first would mean working
    // on the database that is about to be replaced.
    if (words.size() == 2)
        if (auto put = put_back(config, words[1]); !put)
            return failed(put.error());
    auto server = Server::open_offline(config);
    if (!server)
        return failed(server.error());
    return done((*server)->restored(), "restored; every client reads its data again from the start");
}

}  // namespace

// Shown alone for `--help` and after the message of a misused command. A command added to
// `run_admin` or `user_command` needs its line here.
std::string admin_help_text()
{
    return "usage: zintra-server admin COMMAND [settings]\n"
           "\n"
           "Looks after the server's data; takes the settings of `serve` (--data, --database,\n"
           "--key-file, --config). Passwords are read from standard input.\n"
           "\n"
           "  user add EMAIL [--display-name NAME]   make an account\n"
           "  user list                              every account, disabled or not\n"
           "  user reset-password EMAIL              a new password; the account's sessions end\n"
           "  user disable EMAIL                     no more sign-ins; the sessions end, the data stays\n"
           "  user enable EMAIL                      sign-ins again\n"
           "  user delete EMAIL --yes                the account and all its data, for good\n"
           "  migrate                                bring the database's tables up to date\n"
           "  compact                                drop deletions kept past --tombstone-days\n"
           "  backup FILE                            a consistent copy of a SQLite database, while\n"
           "                                         serving (PostgreSQL: pg_dump); the key file is\n"
           "                                         not in it: keep it apart\n"
           "  restore [FILE]                         with every server stopped: FILE (a SQLite\n"
           "                                         backup) in place of the database, or, without\n"
           "                                         FILE, a database restored by other means\n"
           "                                         (pg_restore); every client then reads again\n"
           "  rotate-key                             a new master key; the servers on a PostgreSQL\n"
           "                                         database may keep serving, those on SQLite are\n"
           "                                         stopped; run it again if it was interrupted\n"
           "  check-ai                               ask the assistant's provider for one answer\n"
           "  --help                                 this text\n";
}

int run_admin(std::span<char* const> arguments)
{
    std::vector<char*> settings;
    auto command = split_arguments(arguments, settings);
    if (!command)
        return misused(command.error());
    // Sees the settings alone, without the command's words, as it refuses an argument it does not
    // know.
    auto invocation = read_invocation(settings);
    if (!invocation)
        return misused(invocation.error());
    const auto& words = command->words;
    // Comes before the check for a missing command, so `admin --help` works without one.
    if (invocation->help) {
        std::fputs(admin_help_text().c_str(), stdout);
        return 0;
    }
    if (words.empty())
        return misused("which command?");
    const Config& config = invocation->config;
    // Kept apart from the commands below because the rotation has to begin before the server is
    // opened.
    if (words[0] == "rotate-key")
        return rotate_key(config);
    if (words[0] == "check-ai")
        return check_ai(config);
    // Checked before the server is opened, so a mistyped command does not touch the database.
    if (!is_known(words))
        return misused("unknown command: " + words[0]);
    // Branches off here because `restore` may have to replace the database file before it opens
    // the server.
    if (words[0] == "restore")
        return restore(config, words);
    // Opening the server's parts brings the tables up to date, which is all `migrate` does.
    auto server = Server::open_offline(config);
    if (!server)
        return failed(server.error());
    if (words[0] == "user")
        return user_command(**server, *command);
    // The empty braces are a successful outcome: the work was done by opening the server.
    if (words[0] == "migrate")
        return done({}, "the database's tables are up to date");
    if (words[0] == "compact")
        return done((*server)->compact(clock_time::now_millis()),
                    "deletions older than " + std::to_string(config.tombstone_days) + " days are compacted");
    // `backup` is the one command left at this point, and `is_known` has made sure that its file
    // name is there.
    return done((*server)->backup(words[1]), "backed up to " + words[1]);
}

}  // namespace server_main
