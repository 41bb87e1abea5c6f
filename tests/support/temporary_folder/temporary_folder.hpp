#pragma once
// A fresh folder for one test (under /tmp unless told), removed with
// everything in it when the test is done.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

namespace temporary_folder {

class TemporaryFolder {
public:
    // `name` starts the folder's name, so that a folder left behind by a
    // crashed run tells which test made it.
    explicit TemporaryFolder(std::string_view name = "zintra-test", const std::filesystem::path& parent = "/tmp")
    {
        std::string pattern = (parent / (std::string(name) + "-XXXXXX")).string();
        const char* made = mkdtemp(pattern.data());
        EXPECT_NE(made, nullptr) << "no temporary folder " << pattern;
        if (made)
            path_ = std::filesystem::canonical(made);
    }
    ~TemporaryFolder()
    {
        std::error_code ignored;
        if (!path_.empty())
            std::filesystem::remove_all(path_, ignored);
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

}  // namespace temporary_folder
