#include "focus_monitor/process_info.hpp"

#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>

#include "text/utf8.hpp"

namespace focus_monitor {
namespace {

std::optional<std::string> read_small_file(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return content;
}

std::optional<std::string> non_empty(std::string name)
{
    if (name.empty())
        return std::nullopt;
    return text::lossy_utf8(name);
}

std::filesystem::path process_folder(std::uint32_t pid, const std::filesystem::path& proc_root)
{
    return proc_root / std::to_string(pid);
}

std::string file_name(std::string_view path)
{
    auto slash = path.rfind('/');
    return std::string(slash == path.npos ? path : path.substr(slash + 1));
}

}  // namespace

std::optional<std::string> process_name(std::uint32_t pid, const std::filesystem::path& proc_root)
{
    const auto folder = process_folder(pid, proc_root);
    std::error_code error;
    auto executable = std::filesystem::read_symlink(folder / "exe", error);
    if (!error) {
        // A replaced or deleted executable still names the file it ran.
        std::string path = executable.string();
        constexpr std::string_view deleted = " (deleted)";
        if (path.ends_with(deleted))
            path.resize(path.size() - deleted.size());
        if (auto name = non_empty(file_name(path)))
            return name;
    }
    if (auto command = read_small_file(folder / "cmdline"); command && !command->empty()) {
        std::string first(command->c_str());
        if (auto name = non_empty(file_name(first)))
            return name;
    }
    if (auto comm = read_small_file(folder / "comm")) {
        while (!comm->empty() && comm->back() == '\n')
            comm->pop_back();
        return non_empty(*comm);
    }
    return std::nullopt;
}

std::optional<bool> process_runs_as_root(std::uint32_t pid, const std::filesystem::path& proc_root)
{
    auto status = read_small_file(process_folder(pid, proc_root) / "status");
    if (!status)
        return std::nullopt;
    // "Uid:\treal\teffective\tsaved\tfilesystem"
    std::istringstream lines(*status);
    for (std::string line; std::getline(lines, line);) {
        if (!line.starts_with("Uid:"))
            continue;
        std::istringstream ids(line.substr(4));
        long real = -1, effective = -1;
        if (!(ids >> real >> effective))
            return std::nullopt;
        return effective == 0;
    }
    return std::nullopt;
}

}  // namespace focus_monitor
