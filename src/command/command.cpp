/*
 * Words the errors for arguments and state that cannot be resolved, and lets a caller block until
 * a later body has answered.
 */
#include "command/command.hpp"

#include <future>

namespace command {

std::string missing_key_error(std::string_view command, std::string_view key)
{
    return invalid_args_error(command, key, fmt::format("command {} missing required key {}", command, key));
}

std::string invalid_args_error(std::string_view command, std::string_view key, std::string_view reason)
{
    return fmt::format("invalid args `{}` for command `{}`: {}", key, command, reason);
}

std::string missing_state_error(std::string_view command, std::string_view type_name)
{
    return fmt::format("command {} needs the managed state {}, which is not registered", command, type_name);
}

CommandReply wait_for_answer(const std::function<void(const CallContext&, Answer)>& start, const CallContext& call)
{
    // Shared because std::function needs a copyable callable and a promise only moves; it also
    // keeps the promise alive for an answer from another thread. A second answer would make
    // set_value throw.
    auto reply = std::make_shared<std::promise<CommandReply>>();
    std::future<CommandReply> answered = reply->get_future();
    start(call, [reply](CommandReply value) { reply->set_value(std::move(value)); });
    return answered.get();
}

}  // namespace command
