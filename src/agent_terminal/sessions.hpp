#pragma once
// The agent terminal's state for the life of the process: the working folder
// of each chat stream and the commands held for the user's approval. Nothing of
// it is stored.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "local_store/database.hpp"

namespace agent_terminal {

struct HeldCommand {
    // The user signed in when the command was asked for: it runs only while
    // that user is, never in a folder another user granted under the same alias.
    local_store::UserId owner;
    std::string stream_id;
    std::string folder;  // the alias as received, resolved again on approval
    std::string command;  // the text as received
    std::filesystem::path working_folder;
    std::int64_t at = 0;  // when the request arrived
};

class AgentSessions {
public:
    // When this many streams have a folder and another one records its own, the
    // map starts afresh.
    static constexpr std::size_t most_streams = 128;

    // The stream's recorded folder, or `granted_root` when it has none.
    std::filesystem::path working_folder_for(std::string_view stream_id,
                                             const std::filesystem::path& granted_root) const;
    void set_working_folder(const std::string& stream_id, std::filesystem::path folder);

    void hold_command(const std::string& approval_id, HeldCommand command);
    // Taking it out is what settles it: a second approve or decline finds nothing.
    std::optional<HeldCommand> take_held_command(std::string_view approval_id);
    // Every change of user drops what the last one was asked.
    void clear_held_commands();

private:
    mutable std::mutex mutex_;
    std::map<std::string, std::filesystem::path, std::less<>> working_folders_;
    std::map<std::string, HeldCommand, std::less<>> held_;
};

// A random version-4 UUID in its 36-character lower-case form, from the
// system's secure random source; an error when that source fails.
std::expected<std::string, std::string> new_approval_id();

}  // namespace agent_terminal
