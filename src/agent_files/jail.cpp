/*
 * Checks the path's text first and resolves it on disk only if that passes, with the same wording
 * for both.
 */
#include "agent_files/jail.hpp"

namespace agent_files {

shell_jail::ResolvedPath resolve_agent_path(const std::filesystem::path& granted, std::string_view path)
{
    if (auto refusal = shell_jail::validate_manifest_path(path, shell_jail::file_tool_wording))
        return std::move(*refusal);
    return shell_jail::resolve_within_grant(granted, path, shell_jail::file_tool_wording);
}

}  // namespace agent_files
