#pragma once
// What the built-in tools share: their targets, how they name paths, how they
// read file text and input lines, and the bounded folder walk.
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "shell_tools/builtin.hpp"

namespace shell_tools {

inline constexpr std::uintmax_t most_plain_text_bytes = 1'048'576;
inline constexpr std::size_t most_walked_paths = 5000;
inline constexpr int deepest_walk = 32;

// The step's path operands, or the granted folder itself when there are none.
std::vector<std::filesystem::path> targets_or_root(const ToolContext& ctx);

// The path relative to the root (whole components), or the whole path; as
// text with anything that is not UTF-8 replaced. The root itself is "".
std::string display_relative(const std::filesystem::path& root, const std::filesystem::path& path);

// `Failed` with the system's own text.
CommandRefusal io_failure(const std::error_code& error);

// A document's extracted text, or a plain file of at most 1 MiB as UTF-8.
std::expected<std::string, CommandRefusal> read_tool_text(const std::filesystem::path& path);

// The piped lines, else the lines of every path operand, else a refusal.
std::expected<Lines, CommandRefusal> read_input_lines(const ToolContext& ctx);

// A folder's entries that are not links, sorted by name; the error when the
// folder cannot be listed. Entries that cannot be read are left out.
std::expected<std::vector<std::filesystem::path>, std::error_code>
entries_without_links(const std::filesystem::path& folder);

// Appends the paths below `folder` in pre-order, siblings by name: at most
// 5,000 paths and 33 levels; links are neither listed nor entered.
void walk_folder(const std::filesystem::path& folder, int depth, std::vector<std::filesystem::path>& out);

// The first occurrence of an option, or null.
const StepOption* first_option(const PlannedStep& step, std::string_view option);
bool has_option(const PlannedStep& step, std::string_view option);

// Metadata that can be read, following links.
bool is_folder(const std::filesystem::path& path);
// Anything at the path, a link (even a dangling one) included.
bool is_there(const std::filesystem::path& path);

// The error the last system call left in errno.
std::error_code last_error();

// Closes the descriptor it owns.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd)
        : fd_(fd)
    {
    }
    ~FileDescriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }
    bool ok() const { return fd_ >= 0; }

private:
    int fd_;
};

}  // namespace shell_tools
