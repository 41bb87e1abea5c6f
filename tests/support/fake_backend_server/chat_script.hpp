#pragma once
// Lets an end-to-end test script the chat stream of the server process from
// outside: POST /test/chat-script with {"steps": [{"waitMs": n, "event": {...}}]}
// makes every following chat stream send those events, each tagged with the
// stream's id, after its wait. GET /test/chat-requests answers the bodies of
// the chat stream requests received so far, oldest first.
#include "fake_backend/fake_backend.hpp"

namespace fake_backend_server {

void add_chat_script_route(fake_backend::FakeBackend& backend);

}  // namespace fake_backend_server
