#pragma once
// A /proc of made-up processes in a temporary folder.
#include "temporary_folder/temporary_folder.hpp"

#include <filesystem>
#include <fstream>
#include <string>

namespace focus_monitor_test {

class FakeProc {
public:
    const std::filesystem::path& root() const { return root_.path(); }

    // Any part left empty is absent, as for a process we may not look into.
    void add(std::uint32_t pid, const std::string& exe, const std::string& cmdline, const std::string& comm)
    {
        auto folder = root_ / std::to_string(pid);
        std::filesystem::create_directories(folder);
        if (!exe.empty())
            std::filesystem::create_symlink(exe, folder / "exe");
        if (!cmdline.empty())
            std::ofstream(folder / "cmdline", std::ios::binary) << cmdline;
        if (!comm.empty())
            std::ofstream(folder / "comm") << comm << '\n';
    }

private:
    temporary_folder::TemporaryFolder root_{"fake-proc"};
};

}  // namespace focus_monitor_test
