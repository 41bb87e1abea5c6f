/*
 * Changes one settings record by loading it whole, altering a field and writing it back. Names to
 * add and names to remove go through the same trimming and normalizing, so both are compared in
 * one form. The changing functions hold one mutex from load to store, while a plain load takes no
 * lock. When the store fails, the caller gets its error and no record.
 */
#include "agent_terminal/settings.hpp"

#include <algorithm>

#include "local_store/declared_record_policy.hpp"
#include "local_store/object_reader.hpp"
#include "local_store/object_writer.hpp"
#include "result/try.hpp"
#include "shell_syntax/program_names.hpp"
#include "text/white_space.hpp"
#include "json/write.hpp"

namespace agent_terminal {
namespace {

using Policy = local_store::DeclaredRecordPolicy<AgentTerminalConfig>;

// Not recursive, so a function that holds it must not call another of the changing functions.
std::mutex settings_mutex;

std::expected<void, std::string> store_config(local_store::UserStore& store, const AgentTerminalConfig& config)
{
    return local_store::put_device_local_object<Policy>(store, settings_collection, settings_object_id, config);
}

std::string normalized_argument(std::string_view program)
{
    return shell_syntax::normalize_program_name(text::trim_white_space(program));
}

}  // namespace

AgentTerminalConfig load_agent_terminal_config(local_store::UserStore& store)
{
    auto stored = local_store::get_object<Policy>(store, settings_collection, settings_object_id);
    // The first test catches a failed read, the second a missing record; the caller cannot tell
    // either from a record that holds the defaults.
    if (!stored || !*stored)
        return {};
    return std::move(**stored);
}

json::Text terminal_status(const AgentTerminalConfig& config, command_confinement::ConfinementKind confinement)
{
    // The fields are filled by position, so this order must match the record's declaration.
    return {json::write_text(AgentTerminalStatus{config.enabled, config.backend, config.allowedPrograms,
                                                 std::string(command_confinement::confinement_name(confinement))})};
}

std::expected<AgentTerminalConfig, std::string> set_enabled(local_store::UserStore& store, bool enabled)
{
    std::lock_guard lock(settings_mutex);
    AgentTerminalConfig config = load_agent_terminal_config(store);
    config.enabled = enabled;
    TRY(store_config(store, config));
    return config;
}

std::expected<AgentTerminalConfig, std::string> allow_program(local_store::UserStore& store, std::string_view program)
{
    std::string name = normalized_argument(program);
    // Tests the normalized name, not the raw input, and does so before the lock, so a refused call
    // never touches the store.
    if (name.empty())
        return std::unexpected("No program was given.");
    std::lock_guard lock(settings_mutex);
    AgentTerminalConfig config = load_agent_terminal_config(store);
    auto& programs = config.allowedPrograms;
    // A name already listed counts as success and writes nothing.
    if (std::find(programs.begin(), programs.end(), name) != programs.end())
        return config;
    programs.push_back(std::move(name));
    // With `cargo` and `node` listed, a new `git` ends up between them.
    std::stable_sort(programs.begin(), programs.end());
    TRY(store_config(store, config));
    return config;
}

std::expected<AgentTerminalConfig, std::string> forget_program(local_store::UserStore& store, std::string_view program)
{
    std::string name = normalized_argument(program);
    std::lock_guard lock(settings_mutex);
    AgentTerminalConfig config = load_agent_terminal_config(store);
    auto& programs = config.allowedPrograms;
    // The number of entries removed decides the write: a name that was not listed leaves the store
    // alone and still answers with the loaded record.
    auto removed = std::erase(programs, name);
    if (removed > 0)
        TRY(store_config(store, config));
    return config;
}

}  // namespace agent_terminal
