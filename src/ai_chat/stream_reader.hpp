#pragma once
// The reader of one chat stream: it sends the chat request, cuts the reply
// into events as it arrives and relays each, named by the chat stream id the
// front end knows, until the service ends its reply. Every failure ends the
// stream with one error event; the reader itself never fails.
#include <functional>
#include <string>

#include "ai_chat/chat_request.hpp"
#include "backend_auth/run_session.hpp"
#include "backend_workspace/services.hpp"

namespace ai_chat {

// Takes one event's JSON text to the pages; false when the program is ending,
// which makes the reader stop without a further event.
using DeliverEvent = std::function<bool(std::string event_json)>;

// The stream runs under the session its command began under: its request,
// its renewal, its stop and its tool results are that user's, and it ends
// (with the user-changed text) as soon as the user changes.
struct StreamEnvironment {
    backend_auth::Session session;
    backend_workspace::BackendStreamIds& stream_ids;
    DeliverEvent deliver;
};

void run_chat_stream(StreamEnvironment& environment, const std::string& chat_stream_id,
                     const ChatStreamRequest& request);

// "Backend chat failed with status 401 Unauthorized"
std::string chat_unauthorized_error();

}  // namespace ai_chat
