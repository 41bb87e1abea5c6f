/*
 * Turns the text of a socket message into a typed notice, and a notice's fields into the JSON
 * payload of the event. It also derives the socket's address from the backend's base URL. The
 * functions share no state of their own.
 */
#include "realtime/notice.hpp"

#include "records/events.hpp"
#include "json/read.hpp"
#include "json/write.hpp"

#include <fmt/format.h>

namespace realtime {

std::expected<WorkspaceChange, std::string> read_workspace_change(std::string_view text)
{
    return json::read_text<WorkspaceChange>(text);
}

std::string socket_base_url(std::string_view base_url)
{
    std::string url;
    if (base_url.starts_with("https://"))
        url = fmt::format("wss://{}", base_url.substr(8));
    else if (base_url.starts_with("http://"))
        url = fmt::format("ws://{}", base_url.substr(7));
    else
        url = std::string(base_url);
    while (url.ends_with('/'))
        url.pop_back();
    return url;
}

std::string realtime_socket_url(std::string_view base_url)
{
    return fmt::format("{}/v1/realtime/ws", socket_base_url(base_url));
}

json::Value workspace_changed_payload(std::string_view collection, const std::optional<std::string>& object_id,
                                      std::string_view op)
{
    return json::to_value(records::WorkspaceChangedEvent{std::string(collection), object_id, std::string(op)});
}

}  // namespace realtime
