#pragma once
// A fresh folder under the system's temporary folder, removed with everything
// in it at the end of the test; its path is canonical.
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace shell_jail_test {

class ScratchFolder {
public:
    ScratchFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "zintra-jail-XXXXXX").string();
        root_ = std::filesystem::canonical(mkdtemp(pattern.data()));
    }
    ~ScratchFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    const std::filesystem::path& path() const { return root_; }
    std::filesystem::path folder(const std::string& relative) const
    {
        std::filesystem::create_directories(root_ / relative);
        return root_ / relative;
    }
    std::filesystem::path file(const std::string& relative, const std::string& content = "x") const
    {
        std::filesystem::create_directories((root_ / relative).parent_path());
        std::ofstream(root_ / relative) << content;
        return root_ / relative;
    }
    void link(const std::string& relative, const std::filesystem::path& target) const
    {
        std::filesystem::create_symlink(target, root_ / relative);
    }

private:
    std::filesystem::path root_;
};

}  // namespace shell_jail_test
