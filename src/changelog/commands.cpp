/*
 * Answers its one command with the fetched release notes as a JSON string, or with the fetch's
 * error text.
 */
#include "changelog/commands.hpp"

#include "changelog/changelog.hpp"
#include "result/try.hpp"

namespace changelog {

command::CommandResult fetch_changelog() { return json::Value(TRY(fetch_changelog_text(default_fetch_settings()))); }

std::vector<command::CommandEntry> commands()
{
    return {command::entry("fetch_changelog", command::Execution::async, &fetch_changelog)};
}

}  // namespace changelog
