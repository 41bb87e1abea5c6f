#include "backend_command/replies.hpp"

#include "backend_workspace/sender.hpp"
#include "text/utf8.hpp"

namespace backend_command {

command::CommandResult JsonReply::read(const http::Response& response)
{
    return backend_workspace::parse_json_body(response);
}

command::CommandResult TextReply::read(const http::Response& response)
{
    auto body = response.complete_body();
    if (!body)
        return std::unexpected(std::string(decoding_error));
    return json::Value(text::lossy_utf8(*body));
}

}  // namespace backend_command
