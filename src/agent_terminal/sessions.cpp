/*
 * Two maps behind one mutex hold the state: stream id to working folder, and approval id to held
 * command. Every class method locks for its whole body and returns values, so no caller keeps a
 * reference into a map. A held command leaves by being taken or by a clear of them all.
 */
#include "agent_terminal/sessions.hpp"

#include "random_id/uuid.hpp"

namespace agent_terminal {

std::filesystem::path AgentSessions::working_folder_for(std::string_view stream_id,
                                                        const std::filesystem::path& granted_root) const
{
    std::lock_guard lock(mutex_);
    auto found = working_folders_.find(stream_id);
    return found == working_folders_.end() ? granted_root : found->second;
}

void AgentSessions::set_working_folder(const std::string& stream_id, std::filesystem::path folder)
{
    std::lock_guard lock(mutex_);
    // Updating a known stream never clears: with 128 recorded, a 129th empties the map and becomes
    // its only entry.
    if (working_folders_.size() >= most_streams && !working_folders_.contains(stream_id))
        working_folders_.clear();
    working_folders_[stream_id] = std::move(folder);
}

void AgentSessions::hold_command(const std::string& approval_id, HeldCommand command)
{
    std::lock_guard lock(mutex_);
    held_[approval_id] = std::move(command);
}

void AgentSessions::clear_held_commands()
{
    std::lock_guard lock(mutex_);
    held_.clear();
}

std::optional<HeldCommand> AgentSessions::take_held_command(std::string_view approval_id)
{
    std::lock_guard lock(mutex_);
    auto found = held_.find(approval_id);
    if (found == held_.end())
        return std::nullopt;
    // Moved out before the erase destroys the element, under the lock that covered the find.
    HeldCommand command = std::move(found->second);
    held_.erase(found);
    return command;
}

std::expected<std::string, std::string> new_approval_id() { return random_id::new_uuid(); }

}  // namespace agent_terminal
