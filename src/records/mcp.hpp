/*
 * Separates what the user sets for the MCP server from what the server reports back. `McpConfig`
 * has defaults for both keys, so an empty object describes a disabled server on port 7377.
 * `McpStatus` requires its keys except `error`, since a report has to state its values.
 */
#pragma once
// Settings and status of the local MCP server.
#include <cstdint>
#include <optional>
#include <string>

#include "json/form.hpp"

namespace records {

struct McpConfig {
    bool enabled = false;
    std::uint16_t port = 7377;

    bool operator==(const McpConfig&) const = default;

    static constexpr auto json_form = json::record<McpConfig>(
        "McpConfig", json::defaulted("enabled", &McpConfig::enabled), json::defaulted("port", &McpConfig::port));
};

struct McpStatus {
    bool enabled = false;
    bool running = false;
    // Zero until filled in, unlike the 7377 of the config, so a default status does not suggest a
    // port in use.
    std::uint16_t port = 0;
    std::string url{};
    std::string token{};
    std::optional<std::string> error{};

    bool operator==(const McpStatus&) const = default;

    static constexpr auto json_form = json::record<McpStatus>(
        "McpStatus", json::required("enabled", &McpStatus::enabled), json::required("running", &McpStatus::running),
        json::required("port", &McpStatus::port), json::required("url", &McpStatus::url),
        json::required("token", &McpStatus::token), json::optional("error", &McpStatus::error));
};

}  // namespace records
