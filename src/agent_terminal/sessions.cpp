#include "agent_terminal/sessions.hpp"

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <cstring>

#include <fmt/format.h>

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
    if (working_folders_.size() >= most_streams && !working_folders_.contains(stream_id))
        working_folders_.clear();
    working_folders_[stream_id] = std::move(folder);
}

void AgentSessions::hold_command(const std::string& approval_id, HeldCommand command)
{
    std::lock_guard lock(mutex_);
    held_[approval_id] = std::move(command);
}

std::optional<HeldCommand> AgentSessions::take_held_command(std::string_view approval_id)
{
    std::lock_guard lock(mutex_);
    auto found = held_.find(approval_id);
    if (found == held_.end())
        return std::nullopt;
    HeldCommand command = std::move(found->second);
    held_.erase(found);
    return command;
}

std::expected<std::string, std::string> new_approval_id()
{
    std::array<unsigned char, 16> bytes;
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        ssize_t got = ::getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return std::unexpected(fmt::format("the system's random source failed: {}", std::strerror(errno)));
        filled += static_cast<std::size_t>(got);
    }
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0f) | 0x40);
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3f) | 0x80);
    std::string id;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            id += '-';
        id += fmt::format("{:02x}", bytes[i]);
    }
    return id;
}

}  // namespace agent_terminal
