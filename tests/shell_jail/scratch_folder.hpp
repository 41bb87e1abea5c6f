#pragma once
// A temporary folder (tests/support) with the steps the jail tests take in
// it: folders, files and links made by their relative paths.
#include "temporary_folder/temporary_folder.hpp"

#include <filesystem>
#include <fstream>
#include <string>

namespace shell_jail_test {

class ScratchFolder {
public:
    const std::filesystem::path& path() const { return temporary_.path(); }
    std::filesystem::path folder(const std::string& relative) const
    {
        std::filesystem::create_directories(path() / relative);
        return path() / relative;
    }
    std::filesystem::path file(const std::string& relative, const std::string& content = "x") const
    {
        std::filesystem::create_directories((path() / relative).parent_path());
        std::ofstream(path() / relative) << content;
        return path() / relative;
    }
    void link(const std::string& relative, const std::filesystem::path& target) const
    {
        std::filesystem::create_symlink(target, path() / relative);
    }

private:
    temporary_folder::TemporaryFolder temporary_{"zintra-jail"};
};

}  // namespace shell_jail_test
