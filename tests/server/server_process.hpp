#pragma once
// The zintra-server executable as a child process on a port it picks: started
// at construction, its stderr read until it names that port (so that several can
// be started first and then waited for together), killed at the end.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace server_tests {

class ServerProcess {
public:
    // `database` empty: SQLite in the data folder.
    ServerProcess(const std::filesystem::path& data, const std::string& database, std::vector<std::string> extra = {})
    {
        int pipe_ends[2];
        EXPECT_EQ(pipe(pipe_ends), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDERR_FILENO);
        posix_spawn_file_actions_addclose(&actions, pipe_ends[0]);
        std::vector<std::string> words = {ZINTRA_SERVER_PATH, "serve",    "--data",
                                          data.string(),      "--listen", "127.0.0.1:0"};
        if (!database.empty())
            words.insert(words.end(), {"--database", database});
        words.insert(words.end(), extra.begin(), extra.end());
        std::vector<char*> argv;
        for (auto& word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        EXPECT_EQ(posix_spawn(&pid_, ZINTRA_SERVER_PATH, &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        close(pipe_ends[1]);
        output_ = fdopen(pipe_ends[0], "r");
    }
    ~ServerProcess()
    {
        kill_now();
        std::fclose(output_);
    }
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    // Until the server names its port, or ends first; what it wrote before is kept.
    bool started()
    {
        char line[1024];
        const std::string serving = "serving on http://127.0.0.1:";
        while (port_ == 0 && std::fgets(line, sizeof line, output_)) {
            const std::string text = line;
            const auto named = text.find(serving);
            if (named != std::string::npos)
                port_ = std::stoi(text.substr(named + serving.size()));
            else
                said_ += text;
        }
        return port_ != 0;
    }
    // What the server wrote before it served (its reason, when it did not start).
    const std::string& said() const { return said_; }

    void kill_now()
    {
        if (pid_ <= 0)
            return;
        ::kill(pid_, SIGKILL);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
    }
    std::uint16_t port()
    {
        EXPECT_TRUE(started()) << "the server did not start: " << said_;
        return static_cast<std::uint16_t>(port_);
    }
    std::string base_url() { return "http://127.0.0.1:" + std::to_string(port()); }

private:
    pid_t pid_ = -1;
    int port_ = 0;
    std::string said_;
    FILE* output_ = nullptr;
};

}  // namespace server_tests
