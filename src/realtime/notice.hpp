#pragma once
// The change notices of the realtime channel and the event they become.
#include "json/form.hpp"
#include "json/value.hpp"

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace realtime {

// One notice: a record of `collection` ("*" for all) changed as `op` says;
// `origin` is the client id of the installation whose write caused it.
struct WorkspaceChange {
    std::string collection;
    std::optional<std::string> objectId;
    std::string op;
    std::optional<std::string> origin;
    std::optional<std::int64_t> seq;

    static constexpr auto json_form = json::record<WorkspaceChange>(
        "WorkspaceChange", json::required("collection", &WorkspaceChange::collection),
        json::optional("objectId", &WorkspaceChange::objectId), json::required("op", &WorkspaceChange::op),
        json::optional("origin", &WorkspaceChange::origin), json::optional("seq", &WorkspaceChange::seq));
};

// One message text as a notice, or why it is not one (the reader's text, with its place).
std::expected<WorkspaceChange, std::string> read_workspace_change(std::string_view text);

// The backend base URL with "https://" turned into "wss://" (or "http://"
// into "ws://"), every trailing "/" removed. Other schemes pass unchanged.
std::string socket_base_url(std::string_view base_url);

// "{socket base}/v1/realtime/ws".
std::string realtime_socket_url(std::string_view base_url);

// The payload of zintra://workspace-changed: `collection`, `objectId` (left
// out when absent) and `op`.
json::Value workspace_changed_payload(std::string_view collection, const std::optional<std::string>& object_id,
                                      std::string_view op);

}  // namespace realtime
