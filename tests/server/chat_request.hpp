#pragma once
// A chat stream request as the program sends one, with the user's one turn.
#include <string>

#include "json/value.hpp"

namespace server_tests {

inline json::Value chat_request(std::string text = "Hi")
{
    return {{"history", json::Value::array({{{"role", "user"}, {"content", std::move(text)}}})},
            {"dynamicContext", "Current local date: 2026-12-19."},
            {"focusContext", "The user is currently in the Today section."},
            {"toolActivityEvents", true},
            {"recentTaskIds", json::Value::array()},
            {"recentNoteIds", json::Value::array()},
            {"agentTerminalArmed", false}};
}

}  // namespace server_tests
