#pragma once
// The realtime change channel: one task for the life of the process that,
// while someone is signed in, keeps a WebSocket to the backend open and turns
// each change notice into the event zintra://workspace-changed. A "reset"
// notice marks its collection for a full re-read on the next pull. Failures
// are never reported; the task waits and tries again.
#include "local_store/context.hpp"
#include "platform/desktop/bridge.hpp"
#include "realtime/runtime.hpp"
#include "realtime/session_access.hpp"

#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <memory>
#include <string_view>

namespace realtime {

struct ChannelTiming {
    // How often a signed-out channel looks for a session.
    std::chrono::milliseconds sign_in_poll{15'000};
    // Back-off between attempts: starts at `first_delay`, doubles up to `max_delay`.
    std::chrono::milliseconds first_delay{1'000};
    std::chrono::milliseconds max_delay{30'000};
    // An attempt that lasted this long starts the back-off over.
    std::chrono::milliseconds healthy_attempt{30'000};
};

// The task body; it never returns on its own.
boost::asio::awaitable<void> run_realtime_channel(SessionAccess& session, const local_store::StoreContext& store,
                                                  platform::EventSink& events, ChannelTiming timing = {});

// What one text message does: a "reset" of a named collection stores its
// re-read mark, and every notice not caused by this installation becomes an
// event. A message that is not a notice is dropped.
void handle_notice(std::string_view text, std::string_view own_client_id, const local_store::StoreContext& store,
                   platform::EventSink& events);

// Starts the channel on the runtime; it runs until the runtime is destroyed.
void start_realtime_channel(SocketRuntime& runtime, SessionAccess& session, const local_store::StoreContext& store,
                            platform::EventSink& events, ChannelTiming timing = {});

// The process's one channel with everything it uses; the application's
// set-up step creates it and calls start() once.
class RealtimeChannel {
public:
    RealtimeChannel(std::shared_ptr<SessionAccess> session, local_store::StoreContext store,
                    platform::EventSink& events, ChannelTiming timing = {});
    void start();

private:
    std::shared_ptr<SessionAccess> session_;
    local_store::StoreContext store_;
    platform::EventSink& events_;
    ChannelTiming timing_;
    // Declared last: its task stops before the members it uses go.
    std::unique_ptr<SocketRuntime> runtime_;
};

}  // namespace realtime
