/*
 * Implements the tools that report on files and folders without changing them, along with pwd and
 * date. Those that take paths loop over targets_or_root. find, du and tree get a flat list of
 * paths from walked and then filter, add up or indent it, while ls reads a single level itself.
 * Results are returned as lines, and an error on a target gives up the lines gathered so far.
 */
#include "shell_tools/listing_tools.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <ctime>

#include <fmt/format.h>

#include "shell_syntax/glob.hpp"
#include "shell_tools/tool_support.hpp"
#include "text/utf8.hpp"

namespace shell_tools {
namespace {

namespace fs = std::filesystem;

// Counted for one folder at a time, so `ls a b` can return up to twice as many lines.
constexpr std::size_t most_listed_entries = 5000;

// File names on disk are plain bytes and need not be valid UTF-8, so they are converted before
// they become output text.
std::string name_of(const fs::path& path) { return text::lossy_utf8(path.filename().native()); }

std::string folder_mark(const fs::path& path) { return is_folder(path) ? "/" : ""; }

std::expected<Lines, CommandRefusal> list_folder(const fs::path& folder)
{
    std::error_code error;
    fs::directory_iterator entries(folder, error);
    if (error)
        return std::unexpected(io_failure(error));
    Lines lines;
    for (; entries != fs::directory_iterator() && lines.size() < most_listed_entries; entries.increment(error)) {
        if (error)
            break;
        lines.push_back(name_of(entries->path()) + folder_mark(entries->path()));
    }
    // A directory iterator gives entries in no particular order. The folder mark takes part in the
    // comparison, so `a.txt` comes before the folder `a/`, as "." sorts before "/".
    std::ranges::sort(lines);
    return lines;
}

// The find filter: a name pattern and a kind ("d" or "f"), each optional.
struct FindFilter {
    std::optional<std::string> pattern;
    std::optional<char> kind;

    bool keeps(const fs::path& path) const
    {
        if (pattern && !shell_syntax::glob_match(*pattern, name_of(path)))
            return false;
        // A link or pipe counts as "f" as long as is_folder says no. Any other letter falls
        // through and keeps every path that matched the pattern.
        if (kind == 'd')
            return is_folder(path);
        if (kind == 'f')
            return !is_folder(path);
        return true;
    }
};

FindFilter find_filter(const PlannedStep& step)
{
    FindFilter filter;
    const StepOption* name = first_option(step, "-name");
    // `-name` wins when both are given; `-iname` is looked at only if `-name` is absent or has no
    // value.
    if (name != nullptr && name->value)
        filter.pattern = name->value;
    else if (const StepOption* iname = first_option(step, "-iname"); iname != nullptr)
        filter.pattern = iname->value;
    // A value that is not exactly one character sets no kind, so it filters nothing out.
    if (const StepOption* type = first_option(step, "-type");
        type != nullptr && type->value && type->value->size() == 1)
        filter.kind = type->value->front();
    return filter;
}

std::vector<fs::path> walked(const fs::path& target)
{
    std::vector<fs::path> paths;
    walk_folder(target, 0, paths);
    return paths;
}

std::size_t component_count(const fs::path& path)
{
    return static_cast<std::size_t>(std::distance(path.begin(), path.end()));
}

}  // namespace

ToolResult run_ls(const ToolContext& ctx)
{
    Lines lines;
    for (const fs::path& target : targets_or_root(ctx)) {
        // A target that is not a folder is shown by its path from the root, while a folder's
        // entries appear by bare name, without a heading.
        if (!is_folder(target)) {
            lines.push_back(display_relative(ctx.root, target));
            continue;
        }
        auto entries = list_folder(target);
        if (!entries)
            return std::unexpected(std::move(entries).error());
        std::ranges::move(*entries, std::back_inserter(lines));
    }
    return lines;
}

ToolResult run_stat(const ToolContext& ctx)
{
    Lines lines;
    for (const fs::path& target : targets_or_root(ctx)) {
        struct stat metadata { };
        // stat follows links, so the kind and size are those of the item a link points to.
        if (::stat(target.c_str(), &metadata) != 0)
            return std::unexpected(io_failure(std::error_code(errno, std::generic_category())));
        lines.push_back(fmt::format("{}  {}  {} bytes", display_relative(ctx.root, target),
                                    S_ISDIR(metadata.st_mode) ? "folder" : "file", metadata.st_size));
    }
    return lines;
}

ToolResult run_find(const ToolContext& ctx)
{
    FindFilter filter = find_filter(ctx.step);
    Lines lines;
    for (const fs::path& target : targets_or_root(ctx))
        for (const fs::path& path : walked(target))
            if (filter.keeps(path))
                lines.push_back(display_relative(ctx.root, path));
    // Sorted once over all targets, so results from several folders are mixed together.
    std::ranges::sort(lines);
    return lines;
}

ToolResult run_du(const ToolContext& ctx)
{
    Lines lines;
    for (const fs::path& target : targets_or_root(ctx)) {
        std::uintmax_t total = 0;
        for (const fs::path& path : walked(target)) {
            struct stat metadata { };
            // Adds up file lengths, not disk blocks, and leaves out folders and whatever cannot be
            // read: files of 100 and 50 bytes give 150.
            if (::stat(path.c_str(), &metadata) == 0 && !S_ISDIR(metadata.st_mode))
                total += static_cast<std::uintmax_t>(metadata.st_size);
        }
        lines.push_back(fmt::format("{}  {} bytes", display_relative(ctx.root, target), total));
    }
    return lines;
}

ToolResult run_tree(const ToolContext& ctx)
{
    Lines lines;
    for (const fs::path& target : targets_or_root(ctx)) {
        std::size_t base = component_count(target);
        for (const fs::path& path : walked(target)) {
            // For the target `/r/a` (3 components, counting "/") the path `/r/a/b/c` has 5, so its
            // depth is 5 - 3 - 1 = 1 and it is indented by two spaces. Walked paths must lie below
            // the target, or this unsigned subtraction would wrap round.
            std::size_t depth = component_count(path) - base - 1;
            lines.push_back(std::string(depth * 2, ' ') + name_of(path) + folder_mark(path));
        }
    }
    return lines;
}

ToolResult run_pwd(const ToolContext& ctx)
{
    // Shows only the last part of the granted folder's path, not where it lies on the machine; a
    // root of "/" has no such part and gives ".".
    std::string name = name_of(ctx.root);
    return Lines{name.empty() ? "." : name};
}

ToolResult run_date(const ToolContext&)
{
    std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    std::array<char, 64> text{};
    // The format needs 19 characters for a four-digit year, well within the buffer, and the
    // returned length leaves out the terminator.
    std::size_t length = std::strftime(text.data(), text.size(), "%Y-%m-%d %H:%M:%S", &local);
    return Lines{std::string(text.data(), length)};
}

std::optional<CommandRefusal> check_find_args(std::span<const std::string> args)
{
    // Compares whole arguments wherever they stand, so `find . -name -delete` is refused as well,
    // although the word is a value there.
    for (const std::string& argument : args)
        if (argument == "-exec" || argument == "-execdir" || argument == "-ok" || argument == "-delete")
            return shell_syntax::refusal::NeedsOwnApproval{
                fmt::format("find {}", argument),
                "it turns a search into a command launcher, which this tool never does"};
    return std::nullopt;
}

}  // namespace shell_tools
