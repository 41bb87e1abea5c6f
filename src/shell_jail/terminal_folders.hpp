#pragma once
// The agent terminal's folders inside a grant: where a change of directory
// leads, how it is described, and whether the words of a command that is about
// to run stay inside the grant once links are followed.
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell_syntax/parser.hpp"

namespace shell_jail {

// The requested text joined onto `base` (an absolute text replaces it), resolved,
// and kept only when it is an existing folder inside the grant.
std::expected<std::filesystem::path, std::string> resolve_terminal_folder(const std::filesystem::path& granted,
                                                                          const std::filesystem::path& base,
                                                                          std::string_view requested);

// The part of `folder` below the grant ("src/app"), or "the granted folder".
std::string describe_terminal_folder(const std::filesystem::path& granted, const std::filesystem::path& folder);

// The first argument, option value (after "=" or glued to a one-letter
// option) or redirection target of the commands that, read as a path from
// `working` with its links followed, lies outside `granted`, in its staging
// folder, or is a regular file with a hard link elsewhere (whose content is
// then outside too); `cd -` leaves as well. None when every word stays inside.
// Words that name nothing yet resolve through the deepest part that exists; a
// `cd` among the commands moves where the later words are read from.
std::optional<std::string> first_word_leaving(const std::filesystem::path& granted,
                                              const std::filesystem::path& working,
                                              const std::vector<shell_syntax::ParsedCommand>& commands);

// The first such word that lies in the staging folder of set-aside items,
// which no command may address.
std::optional<std::string> first_word_in_staging_folder(const std::filesystem::path& granted,
                                                        const std::filesystem::path& working,
                                                        const std::vector<shell_syntax::ParsedCommand>& commands);

// `path` (canonical) lies in the staging folder directly inside `granted`,
// its name compared without regard to ASCII case.
bool in_staging_folder(const std::filesystem::path& granted, const std::filesystem::path& path);

// `target` with the deepest part of it that exists canonicalised and the rest
// appended as written; none when not even the root exists or a ".." would
// have to be taken below a part that does not exist.
std::optional<std::filesystem::path> resolve_deepest_existing(const std::filesystem::path& target);

}  // namespace shell_jail
