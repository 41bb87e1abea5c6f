#pragma once
// The programs that only read, each with the options it may be given and still
// only read. An option missing from its list (`sort -o`, `xxd -r`, `tree -o`,
// `rg --pre`, `ls -L`, which follows links out of the folder) makes the command
// one that needs approval.
#include <string>
#include <string_view>
#include <vector>

namespace shell_review {

// True when `program` (normalised) is a reading program and `args` use only
// its listed options and operands.
bool reads_only(std::string_view program, const std::vector<std::string>& args);

// The same for git: a reading subcommand with listed options only, and no
// option before the subcommand.
bool git_reads_only(const std::vector<std::string>& args);

}  // namespace shell_review
