/*
 * Starts the server executable as a child process, waits for it and returns its exit status with
 * what it printed. Input and both outputs pass through files in the data folder rather than pipes,
 * so a long output cannot block the child while the parent is waiting.
 */
#pragma once
// The operator's command line: `zintra-server admin ...` run as the executable
// itself, with its standard input given and its outputs kept.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// Declared by hand because POSIX does not require a header to declare it.
extern char** environ;

namespace server_tests {

struct Ran {
    int status = -1;
    std::string out;
    std::string err;
};

inline std::string file_text(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// `zintra-server admin WORDS... --data DATA [--database URL]`, with `input` on standard input.
inline Ran run_admin(std::vector<std::string> words, const std::filesystem::path& data, const std::string& database,
                     const std::string& input = "")
{
    // The program name becomes `argv[0]`. The words {"user", "list"} turn into `zintra-server
    // admin user list --data DATA`.
    words.insert(words.begin(), {"zintra-server", "admin"});
    words.insert(words.end(), {"--data", data.string()});
    if (!database.empty())
        words.insert(words.end(), {"--database", database});
    // Fixed names, overwritten by the next run, so runs on one data folder must not overlap.
    const auto in = data / "admin.in", out = data / "admin.out", err = data / "admin.err";
    // The temporary stream closes at the end of this statement, so the input is on disk before the
    // child opens it.
    std::ofstream(in) << input;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, in.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<char*> argv;
    // These pointers lead into `words`, which must not change from here until the spawn.
    for (auto& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    EXPECT_EQ(posix_spawn(&pid, ZINTRA_SERVER_PATH, &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Death by a signal gives -1, which no normal exit yields. The outputs are read after the
    // wait, when they are complete.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, file_text(out), file_text(err)};
}

}  // namespace server_tests
