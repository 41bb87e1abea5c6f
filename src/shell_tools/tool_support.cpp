/*
 * Gives the tools their targets, options, input text and folder listings. read_input_lines builds
 * on read_tool_text, and walk_folder calls itself over what entries_without_links returns.
 * Filesystem queries use the error_code overloads, so a failed one becomes a refusal, an error
 * code or a plain "no" instead of an exception.
 */
#include "shell_tools/tool_support.hpp"

#include <algorithm>
#include <fstream>
#include <iterator>

#include "shell_documents/reader_process.hpp"
#include "text/lines.hpp"
#include "text/utf8.hpp"

namespace shell_tools {

namespace fs = std::filesystem;
using shell_syntax::refusal::Failed;
using shell_syntax::refusal::Unreadable;

std::vector<fs::path> targets_or_root(const ToolContext& ctx)
{
    if (ctx.step.paths.empty())
        return {ctx.root};
    return ctx.step.paths;
}

// Compares whole components, so root "/data" does not match "/database". With root "/a/b", the
// path "/a/b/c/d" becomes "c/d"; at the first mismatch the full path is returned.
std::string display_relative(const fs::path& root, const fs::path& path)
{
    auto root_part = root.begin();
    auto path_part = path.begin();
    for (; root_part != root.end(); ++root_part, ++path_part) {
        if (root_part->empty() && std::next(root_part) == root.end())
            break;  // a trailing separator of the root
        if (path_part == path.end() || *root_part != *path_part)
            return text::lossy_utf8(path.native());
    }
    fs::path rest;
    // Empty components come from trailing separators and are dropped, so "c/" shows as "c".
    for (; path_part != path.end(); ++path_part)
        if (!path_part->empty())
            rest /= *path_part;
    return text::lossy_utf8(rest.native());
}

// Call it directly after the failing call, since later calls may overwrite errno.
std::error_code last_error() { return {errno, std::generic_category()}; }

CommandRefusal io_failure(const std::error_code& error) { return Failed{error.message()}; }

// The document reader goes first, and its text or failure is final; any other outcome falls
// through to reading the file as plain text.
std::expected<std::string, CommandRefusal> read_tool_text(const fs::path& path)
{
    auto document = shell_documents::extract_document_text(path);
    if (auto* text = std::get_if<shell_documents::DocumentText>(&document))
        return std::move(text->text);
    if (auto* failure = std::get_if<shell_documents::DocumentFailure>(&document))
        return std::unexpected(CommandRefusal(Failed{std::move(failure->message)}));
    std::error_code error;
    fs::file_status status = fs::status(path, error);
    // This check must come before the open, because opening a named pipe for reading can block
    // until a writer appears. A missing path passes through, so that file_size below reports the
    // system's own error.
    if (!error && fs::exists(status) && !fs::is_regular_file(status) && !fs::is_directory(status))
        return std::unexpected(CommandRefusal(Failed{"it is not a regular file"}));
    std::uintmax_t size = fs::file_size(path, error);
    if (error)
        return std::unexpected(io_failure(error));
    if (size > most_plain_text_bytes)
        return std::unexpected(CommandRefusal(Failed{"the file is too large to read here"}));
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return std::unexpected(io_failure(std::error_code(errno, std::generic_category())));
    std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    if (file.bad())
        return std::unexpected(io_failure(std::make_error_code(std::errc::io_error)));
    return text::lossy_utf8(bytes);
}

// Unlike targets_or_root, no operands means a refusal here, not the root. One unreadable file
// discards the lines already gathered.
std::expected<Lines, CommandRefusal> read_input_lines(const ToolContext& ctx)
{
    if (ctx.piped_input != nullptr)
        return *ctx.piped_input;
    if (ctx.step.paths.empty())
        return std::unexpected(CommandRefusal(Unreadable{"give it a file, or pipe something into it"}));
    Lines lines;
    for (const fs::path& path : ctx.step.paths) {
        auto text = read_tool_text(path);
        if (!text)
            return std::unexpected(std::move(text).error());
        for (std::string_view line : text::split_lines(*text))
            lines.emplace_back(line);
    }
    return lines;
}

std::expected<std::vector<fs::path>, std::error_code> entries_without_links(const fs::path& folder)
{
    std::error_code error;
    fs::directory_iterator entries(folder, error);
    if (error)
        return std::unexpected(error);
    std::vector<fs::path> children;
    // An error partway ends the listing but keeps the entries found so far; only a folder that
    // cannot be opened returns an error.
    for (; entries != fs::directory_iterator(); entries.increment(error)) {
        if (error)
            break;
        std::error_code kind_error;
        // symlink_status describes the entry itself; status would follow a link and hide that it
        // is one.
        fs::file_status status = entries->symlink_status(kind_error);
        if (!kind_error && !fs::is_symlink(status))
            children.push_back(entries->path());
    }
    // Directory order is unspecified; sorting makes output repeatable and settles which paths a
    // limit cuts off.
    std::ranges::sort(children);
    return children;
}

// Callers start at depth 0, and depths 0 to 32 make the 33 levels. The path limit counts what
// `out` already holds. The starting folder may be a link, since is_folder follows links, but links
// below it are left out.
void walk_folder(const fs::path& folder, int depth, std::vector<fs::path>& out)
{
    if (depth > deepest_walk || out.size() >= most_walked_paths || !is_folder(folder))
        return;
    auto children = entries_without_links(folder);
    if (!children)
        return;
    for (const fs::path& child : *children) {
        // Checked again for each child, because the recursive call may have filled the list.
        if (out.size() >= most_walked_paths)
            return;
        out.push_back(child);
        std::error_code kind_error;
        if (fs::is_directory(fs::symlink_status(child, kind_error)))
            walk_folder(child, depth + 1, out);
    }
}

// The pointer refers into step.options, so it is valid only while the step lives and its options
// stay unchanged. When an option is repeated, the first one wins.
const StepOption* first_option(const PlannedStep& step, std::string_view option)
{
    auto found = std::ranges::find(step.options, option, &StepOption::text);
    return found == step.options.end() ? nullptr : &*found;
}

bool has_option(const PlannedStep& step, std::string_view option) { return first_option(step, option) != nullptr; }

bool is_folder(const fs::path& path)
{
    std::error_code error;
    // On an error the status has no folder type, so an unreadable path counts as not a folder.
    return fs::is_directory(fs::status(path, error));
}

bool is_there(const fs::path& path)
{
    std::error_code error;
    fs::file_status status = fs::symlink_status(path, error);
    return !error && fs::exists(status);
}

}  // namespace shell_tools
