#pragma once
// What runs on the machine, for tests that check nothing a command started is left.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace agent_terminal_test {

// Processes whose command line is exactly these words.
inline int processes_running(const std::vector<std::string>& words)
{
    std::string wanted;
    for (const std::string& word : words)
        wanted += word + '\0';
    int found = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::ifstream file(entry.path() / "cmdline", std::ios::binary);
        std::string cmdline((std::istreambuf_iterator<char>(file)), {});
        found += cmdline == wanted ? 1 : 0;
    }
    return found;
}

}  // namespace agent_terminal_test
