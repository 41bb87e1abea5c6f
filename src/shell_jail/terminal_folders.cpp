/*
 * Works out where folders and command words lead once links are followed, and compares the result
 * with the grant. A change of directory must end at an existing folder, while the words of a
 * command may name things not made yet, so those go through resolve_deepest_existing. Each word is
 * then given a Place, and one shared walk over the commands serves both public searches, which
 * differ only in the places they stop at. The walk keeps a base folder that moves with each `cd`,
 * so commands must be passed in the order they will run. For these searches the grant must be
 * canonical, as it is compared with resolved targets.
 */
#include "shell_jail/terminal_folders.hpp"

#include <fmt/format.h>

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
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
    // The target has its links followed, so the grant needs the same treatment; a grant reached
    // through a link would otherwise contain none of its own folders.
    std::filesystem::path root = std::filesystem::canonical(granted, error);
    if (error)
        return std::unexpected(fmt::format("granted folder is unavailable: {}", error.message()));
    if (!is_within_folder(root, target))
        return std::unexpected("that folder is outside the one you granted");
    // canonical also succeeds for a regular file, so the kind is asked separately.
    if (!std::filesystem::is_directory(target, error))
        return std::unexpected(fmt::format("not a folder: {}", requested));
    return target;
}

std::string describe_terminal_folder(const std::filesystem::path& granted, const std::filesystem::path& folder)
{
    // A folder outside the grant gets the neutral text, so its location is not spelled out.
    if (!is_within_folder(granted, folder))
        return "the granted folder";
    std::filesystem::path below = folder.lexically_relative(granted);
    // The relative path from a folder to itself is ".".
    if (below.empty() || below == ".")
        return "the granted folder";
    return text::lossy_utf8(below.native());
}

// Climbs from the target until a part resolves, collecting the names it passes. With only /g
// existing, /g/new/a.txt collects "a.txt" and "new", resolves /g, and puts the names back in
// reverse order.
std::optional<std::filesystem::path> resolve_deepest_existing(const std::filesystem::path& target)
{
    // Only followed links count towards the limit, as the other turns shorten the path. Two links
    // that point at each other would never end; after the 41st link followed the result is none.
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
            // A relative link is read from the folder that holds it: /g/l pointing to "../x"
            // becomes /g/../x, which resolves to /x even when x does not exist. Names already
            // collected stay below the new place.
            existing = pointed.is_absolute() ? pointed : existing.parent_path() / pointed;
            ++links;
            continue;
        }
        // "/g/new/" has an empty last name; it is removed here so that no empty part is collected.
        if (existing.has_relative_path() && !existing.has_filename()) {
            existing = existing.parent_path();  // a trailing separator
            continue;
        }
        // Nothing is left to climb: the path is the root or a single relative name. A relative
        // target with no existing part therefore gives none.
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

// The staging folder's name in any letter case, as the path jails compare it.
bool is_staging_name(const std::filesystem::path& part)
{
    std::string_view name = part.native();
    // Must stay in lower case, since the comparison lowers only the other side, and equal to
    // staging_folder_name.
    constexpr std::string_view staging = ".zintra-trash";
    // The sizes are compared first because std::equal reads as many characters of `staging` as
    // `name` has. The cast is needed as tolower is undefined for negative char values.
    return name.size() == staging.size() && std::equal(name.begin(), name.end(), staging.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == b;
           });
}

// A regular file with another name somewhere else: its content is as much
// outside the grant as inside it.
bool has_other_names(const std::filesystem::path& path)
{
    struct stat status { };
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) && status.st_nlink > 1;
}

// `leaving` also covers words that cannot be resolved and files with several hard links; `staging`
// is kept apart so that a search can look for it alone.
enum class Place { inside, leaving, staging };

Place place_of(const std::filesystem::path& granted, const std::filesystem::path& working, std::string_view word)
{
    // An empty word, such as the value in "--out=", names no path.
    if (word.empty())
        return Place::inside;
    // An absolute word replaces the working folder in the join. An ordinary word that names no
    // file resolves to a missing entry below the working folder, so it counts as inside.
    auto resolved = resolve_deepest_existing(working / word);
    if (!resolved || !is_within_folder(granted, *resolved))
        return Place::leaving;
    if (in_staging_folder(granted, *resolved))
        return Place::staging;
    return has_other_names(*resolved) ? Place::leaving : Place::inside;
}

// The words of the commands read as paths: arguments, option values after "="
// or glued to a one-letter option, and redirection targets, each with the
// folder it is read from (a `cd` among the commands moves it). The first word
// for which `stop` is true, with its place.
template <class Stop>
std::optional<std::string> first_word(const std::filesystem::path& granted, const std::filesystem::path& working,
                                      const std::vector<shell_syntax::ParsedCommand>& commands, Stop stop)
{
    std::filesystem::path base = working;
    for (const shell_syntax::ParsedCommand& command : commands) {
        std::string program = shell_syntax::normalize_program_name(command.program);
        bool changes_folder = shell_syntax::changes_folder(program);
        for (const std::string& arg : command.args) {
            std::string_view word = arg;
            // `cd -` goes back to wherever the shell was before.
            if (changes_folder && word == "-" && stop(Place::leaving))
                return arg;
            // "--out=/etc/x" is read as "/etc/x", but "a=b" has no leading dash and stays whole.
            // The result is still the full argument, option included.
            if (std::size_t equals = word.find('='); word.starts_with('-') && equals != std::string_view::npos)
                word = word.substr(equals + 1);
            if (stop(place_of(granted, base, word)))
                return arg;
            // An argument such as "-o/etc/x" is tested twice, first as a whole name and then as
            // "/etc/x".
            if (shell_syntax::is_short_option(arg) && stop(place_of(granted, base, std::string_view(arg).substr(2))))
                return arg;
        }
        for (const shell_syntax::Redirection& redirection : command.redirections)
            if (stop(place_of(granted, base, redirection.target)))
                return redirection.target;
        // Moves the base only after the command's own words and redirections were read from the
        // old one. After `cd src`, the word "../a" is read as src/../a and lands inside the grant
        // again.
        if (changes_folder && command.args.size() == 1)
            base /= command.args.front();
    }
    return std::nullopt;
}

}  // namespace

bool in_staging_folder(const std::filesystem::path& granted, const std::filesystem::path& path)
{
    if (!is_within_folder(granted, path))
        return false;
    // For the grant itself this is ".", which is not the staging name. Only the first component
    // counts, so a folder of that name deeper down is not the staging folder.
    std::filesystem::path below = path.lexically_relative(granted);
    return !below.empty() && is_staging_name(*below.begin());
}

std::optional<std::string> first_word_leaving(const std::filesystem::path& granted,
                                              const std::filesystem::path& working,
                                              const std::vector<shell_syntax::ParsedCommand>& commands)
{
    return first_word(granted, working, commands, [](Place place) { return place != Place::inside; });
}

std::optional<std::string> first_word_in_staging_folder(const std::filesystem::path& granted,
                                                        const std::filesystem::path& working,
                                                        const std::vector<shell_syntax::ParsedCommand>& commands)
{
    return first_word(granted, working, commands, [](Place place) { return place == Place::staging; });
}

}  // namespace shell_jail
