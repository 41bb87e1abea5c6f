/*
 * Decides whether the text of a path may be used under a granted folder, and where it leads.
 * Control runs from cheap to costly: the characters and segments of the text are judged first,
 * then glob characters are turned away, and only then is the file system asked. Each stage either
 * passes the path on or ends with a refusal that quotes the path as it was written. The stages
 * share no state, so the resolution can also be called alone for text that was checked before. The
 * granted folder must already be canonical, because the resolved target is compared with it
 * component by component.
 */
#include "shell_jail/manifest_jail.hpp"

#include <sys/stat.h>

#include <array>
#include <system_error>

#include "shell_jail/containment.hpp"
#include "shell_jail/terminal_folders.hpp"
#include "text/ascii.hpp"
#include "text/utf8.hpp"
#include "text/white_space.hpp"

namespace shell_jail {

using shell_syntax::CommandRefusal;
using shell_syntax::make_path_refusal;

namespace {

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool is_reserved_device_name(std::string_view segment)
{
    // Only the part before the first dot counts, so "NUL.tar.gz" gives "nul" and is reserved;
    // without a dot the whole segment is the stem.
    std::string stem = text::ascii_lower(segment.substr(0, segment.find('.')));
    constexpr std::array plain{"con", "prn", "aux", "nul"};
    for (std::string_view name : plain)
        if (stem == name)
            return true;
    // "com1" and "lpt9" match, while "com10" has five characters and passes.
    return stem.size() == 4 && (stem.starts_with("com") || stem.starts_with("lpt")) && stem[3] >= '0' && stem[3] <= '9';
}

std::optional<CommandRefusal> check_segment(std::string_view path, std::string_view segment, const PathWording& wording)
{
    // Doubled and trailing separators give empty segments: "a//b/" splits into "a", "", "b", "".
    // They and "." change nothing about the place named.
    if (segment.empty() || segment == ".")
        return std::nullopt;
    if (segment == "..")
        return make_path_refusal(path, "`..` is not allowed; address files from the granted folder down");
    // Refused at any depth of the path, whereas in_staging_folder looks only at the first
    // component below the grant.
    if (text::ascii_lower(segment) == staging_folder_name)
        return make_path_refusal(path, wording.staging);
    // Needs the tests above it: back() requires a character, and "." would be refused here if it
    // had not been let through already.
    if (segment.back() == '.' || segment.back() == ' ')
        return make_path_refusal(path, "a path segment may not end with a dot or a space");
    if (is_reserved_device_name(segment))
        return make_path_refusal(path, "reserved device name");
    return std::nullopt;
}

}  // namespace

std::optional<CommandRefusal> validate_manifest_path(std::string_view path, const PathWording& wording)
{
    // Has to come first, since path.front() below needs at least one character.
    if (text::is_blank(path))
        return shell_syntax::refusal::Unreadable{"empty path"};
    // A C call such as stat stops at a null byte and would see a shorter path than the one checked
    // here.
    if (path.find('\0') != std::string_view::npos)
        return make_path_refusal(path, "contains a null byte");
    if (path.front() == '/' || path.front() == '\\')
        return make_path_refusal(path, wording.absolute);
    // Goes before the general colon test, which would also refuse "c:x" but with the wrong
    // explanation.
    if (path.size() >= 2 && path[1] == ':' && is_ascii_letter(path[0]))
        return make_path_refusal(path, wording.drive);
    if (path.find(':') != std::string_view::npos)
        return make_path_refusal(path, "alternate data streams are not addressable");
    // For "src\a.txt" the first turn checks "src" and leaves "a.txt"; the second finds no
    // separator, checks the rest and ends. Backslashes split too, although Linux takes them as
    // part of a name, so "a\..\b" is refused.
    std::string_view rest = path;
    while (true) {
        std::size_t separator = rest.find_first_of("/\\");
        if (auto refusal = check_segment(path, rest.substr(0, separator), wording))
            return refusal;
        if (separator == std::string_view::npos)
            return std::nullopt;
        rest.remove_prefix(separator + 1);
    }
}

ResolvedPath resolve_manifest_path(const std::filesystem::path& granted, std::string_view path,
                                   const PathWording& wording)
{
    if (auto refusal = validate_manifest_path(path, wording))
        return std::move(*refusal);
    // A file whose real name holds one of these characters is refused as well.
    if (path.find_first_of("*?[") != std::string_view::npos)
        return shell_syntax::refusal::Unreadable{"glob patterns must be expanded before validation"};
    return resolve_within_grant(granted, path, wording);
}

ResolvedPath resolve_within_grant(const std::filesystem::path& granted, std::string_view path,
                                  const PathWording& wording)
{
    // An absolute `path` would replace `granted` in this join, and links may lead anywhere, so the
    // containment test below has to judge the resolved target and not the text.
    auto target = resolve_deepest_existing(granted / path);
    if (!target)
        return make_path_refusal(path, "the path could not be resolved");
    if (!is_within_folder(granted, *target))
        return shell_syntax::refusal::OutsideGrantedFolder{std::string(path), text::lossy_utf8(granted.native())};
    // A link to the staging folder leads there as surely as its name does.
    if (in_staging_folder(granted, *target))
        return make_path_refusal(path, wording.staging);
    // The grant covers names: a file with a second name may be one outside.
    struct stat status { };
    // When stat fails, as for a target that does not exist yet, there is no second name to fear
    // and the path passes. Folders are left out because they normally have several links.
    if (::stat(target->c_str(), &status) == 0 && S_ISREG(status.st_mode) && status.st_nlink > 1)
        return make_path_refusal(path,
                                 "it has more than one hard link, so it may be a file outside the granted folder");
    return std::move(*target);
}

ResolvedPath canonicalize_granted_folder(const std::filesystem::path& folder)
{
    std::error_code error;
    std::filesystem::path canonical = std::filesystem::canonical(folder, error);
    if (error)
        return make_path_refusal(text::lossy_utf8(folder.native()),
                                 "the granted folder no longer exists or cannot be read");
    return canonical;
}

}  // namespace shell_jail
