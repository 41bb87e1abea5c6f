#pragma once
// A /proc of made-up processes in a temporary folder.
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace focus_monitor_test {

class FakeProc {
public:
    FakeProc()
        : root_(std::filesystem::temp_directory_path() / ("fake-proc-" + std::to_string(::getpid()) + "-" +
                                                          std::to_string(reinterpret_cast<std::uintptr_t>(this))))
    {
        std::filesystem::create_directories(root_);
    }
    ~FakeProc() { std::filesystem::remove_all(root_); }

    const std::filesystem::path& root() const { return root_; }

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
    std::filesystem::path root_;
};

}  // namespace focus_monitor_test
