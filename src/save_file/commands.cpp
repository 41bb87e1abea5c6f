/*
 * Lists the module's one command, run async since its handler blocks on the dialog.
 */
#include "save_file/commands.hpp"

#include "save_file/save_file_as.hpp"

namespace save_file {

std::vector<command::CommandEntry> commands()
{
    return {command::entry("save_file_as", command::Execution::async, &save_file_as, "name", "bytes")};
}

}  // namespace save_file
