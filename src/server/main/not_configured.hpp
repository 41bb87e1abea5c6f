#pragma once
// The assistant's endpoints on a server without an AI provider: each answers
// in the form its client reads, with one sentence saying so.
#include "server/auth/accounts.hpp"
#include "server/router/router.hpp"

namespace server_main {

inline constexpr std::string_view ai_not_configured =
    "The assistant isn't set up on this Zintra server yet. Its administrator can connect an OpenAI-compatible "
    "provider (for example a local Ollama) in the [ai] settings of zintra-server.";

void add_not_configured_ai_routes(server_router::Router& router, server_auth::Accounts& accounts);

}  // namespace server_main
