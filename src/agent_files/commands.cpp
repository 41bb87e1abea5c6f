/*
 * Builds the list that makes the three file handlers reachable by name: each entry ties a command
 * name to its function and its argument names, and all three are marked to run asynchronously.
 */
#include "agent_files/commands.hpp"

#include "agent_files/requests.hpp"

namespace agent_files {

std::vector<command::CommandEntry> commands()
{
    using command::Execution;
    return {
        command::entry("agent_files_read", Execution::async, &agent_files_read, "streamId", "folder", "path", "offset",
                       "limit", "armed"),
        command::entry("agent_files_write", Execution::async, &agent_files_write, "streamId", "folder", "path",
                       "content", "armed"),
        command::entry("agent_files_edit", Execution::async, &agent_files_edit, "streamId", "folder", "path", "oldText",
                       "newText", "replaceAll", "armed"),
    };
}

}  // namespace agent_files
