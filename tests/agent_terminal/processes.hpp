#pragma once
// What runs on the machine, for tests that check nothing a command started is left.
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace agent_terminal_test {

// The command line of a process, empty when it has ended meanwhile (a read of
// /proc of a process that is going fails, which is an answer, not an error).
inline std::string command_line(const std::filesystem::path& process)
{
    int fd = ::open((process / "cmdline").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    std::string text;
    char buffer[4096];
    for (;;) {
        ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got <= 0) {
            if (got < 0)
                text.clear();
            break;
        }
        text.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return text;
}

// Processes whose command line is exactly these words.
inline int processes_running(const std::vector<std::string>& words)
{
    std::string wanted;
    for (const std::string& word : words)
        wanted += word + '\0';
    int found = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error))
        found += command_line(entry.path()) == wanted ? 1 : 0;
    return found;
}

}  // namespace agent_terminal_test
