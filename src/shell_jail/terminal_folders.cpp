#include "shell_jail/terminal_folders.hpp"

#include <fmt/format.h>

#include <system_error>

#include "shell_jail/containment.hpp"
#include "shell_syntax/program_names.hpp"
#include "text/utf8.hpp"

namespace shell_jail {

std::expected<std::filesystem::path, std::string> resolve_terminal_folder(const std::filesystem::path& granted,
                                                                          const std::filesystem::path& base,
                                                                          std::string_view requested)
{
    std::error_code error;
    std::filesystem::path target = std::filesystem::canonical(base / requested, error);
    if (error)
        return std::unexpected(fmt::format("no such folder: {}", requested));
    std::filesystem::path root = std::filesystem::canonical(granted, error);
    if (error)
        return std::unexpected(fmt::format("granted folder is unavailable: {}", error.message()));
    if (!is_within_folder(root, target))
        return std::unexpected("that folder is outside the one you granted");
    if (!std::filesystem::is_directory(target, error))
        return std::unexpected(fmt::format("not a folder: {}", requested));
    return target;
}

std::string describe_terminal_folder(const std::filesystem::path& granted, const std::filesystem::path& folder)
{
    if (!is_within_folder(granted, folder))
        return "the granted folder";
    std::filesystem::path below = folder.lexically_relative(granted);
    if (below.empty() || below == ".")
        return "the granted folder";
    return text::lossy_utf8(below.native());
}

std::optional<std::filesystem::path> resolve_deepest_existing(const std::filesystem::path& target)
{
    constexpr int most_links = 40;
    std::filesystem::path existing = target;
    std::vector<std::filesystem::path> missing;
    for (int links = 0; links <= most_links;) {
        std::error_code error;
        std::filesystem::path canonical = std::filesystem::canonical(existing, error);
        if (!error) {
            for (auto part = missing.rbegin(); part != missing.rend(); ++part)
                canonical /= *part;
            return canonical;
        }
        // A link whose target is missing still decides where a write through it lands.
        if (std::filesystem::is_symlink(std::filesystem::symlink_status(existing, error))) {
            std::filesystem::path pointed = std::filesystem::read_symlink(existing, error);
            if (error)
                return std::nullopt;
            existing = pointed.is_absolute() ? pointed : existing.parent_path() / pointed;
            ++links;
            continue;
        }
        if (existing.has_relative_path() && !existing.has_filename()) {
            existing = existing.parent_path();  // a trailing separator
            continue;
        }
        if (!existing.has_filename() || !existing.has_parent_path() || existing.parent_path() == existing)
            return std::nullopt;
        // A ".." below a missing folder cannot be followed; it is never taken at its word.
        if (existing.filename() == "..")
            return std::nullopt;
        if (existing.filename() != ".")
            missing.push_back(existing.filename());
        existing = existing.parent_path();
    }
    return std::nullopt;
}

namespace {

bool leaves(const std::filesystem::path& granted, const std::filesystem::path& working, std::string_view word)
{
    if (word.empty())
        return false;
    auto resolved = resolve_deepest_existing(working / word);
    return !resolved || !is_within_folder(granted, *resolved);
}

}  // namespace

std::optional<std::string> first_word_leaving(const std::filesystem::path& granted,
                                              const std::filesystem::path& working,
                                              const std::vector<shell_syntax::ParsedCommand>& commands)
{
    // A `cd` inside the text moves where the words after it are read.
    std::filesystem::path base = working;
    for (const shell_syntax::ParsedCommand& command : commands) {
        for (const std::string& arg : command.args) {
            std::string_view word = arg;
            if (std::size_t equals = word.find('='); word.starts_with('-') && equals != std::string_view::npos)
                word = word.substr(equals + 1);
            if (leaves(granted, base, word))
                return arg;
        }
        for (const shell_syntax::Redirection& redirection : command.redirections)
            if (leaves(granted, base, redirection.target))
                return redirection.target;
        std::string program = shell_syntax::normalize_program_name(command.program);
        bool changes_folder = program == "cd" || program == "chdir" || program == "pushd";
        if (changes_folder && command.args.size() == 1)
            base /= command.args.front();
    }
    return std::nullopt;
}

}  // namespace shell_jail
