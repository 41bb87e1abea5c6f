#pragma once
// The operator's command line: `zintra-server admin COMMAND ... [settings]`, on
// the same settings (data folder, database, key file) as `serve`, on SQLite and
// PostgreSQL alike. Passwords are read from standard input, never from the
// arguments, which other users of the machine can see.
#include <span>
#include <string>

namespace server_main {

std::string admin_help_text();

// Runs one command; the process's exit status (0 done, 1 failed, 2 misused).
int run_admin(std::span<char* const> arguments);

}  // namespace server_main
