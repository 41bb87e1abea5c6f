#pragma once
// The realtime change channel: one task for the life of the process that,
// while someone is signed in, keeps a WebSocket to the backend open and turns
// each change notice into the event zintra://workspace-changed. A "reset"
// notice marks its collection for a full re-read on the next pull. Failures
// are never reported; the task waits and tries again.
#include "io_runtime/io_runtime.hpp"
#include "local_store/context.hpp"
#include "platform/desktop/bridge.hpp"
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

// Starts the channel on the runtime; it runs until the runtime stops, which must
// be before `session`, `store` and `events` go.
void start_realtime_channel(io_runtime::IoRuntime& runtime, SessionAccess& session,
                            const local_store::StoreContext& store, platform::EventSink& events,
                            ChannelTiming timing = {});

// The process's one channel; the application's set-up step creates it and calls
// start() once. The task keeps its own copies of the session and the store, so
// it needs only the runtime and the event sink to outlive it until the runtime
// stops.
class RealtimeChannel {
public:
    RealtimeChannel(io_runtime::IoRuntime& runtime, std::shared_ptr<SessionAccess> session,
                    local_store::StoreContext store, platform::EventSink& events, ChannelTiming timing = {});
    void start();

private:
    io_runtime::IoRuntime& runtime_;
    std::shared_ptr<SessionAccess> session_;
    local_store::StoreContext store_;
    platform::EventSink& events_;
    ChannelTiming timing_;
    bool started_ = false;
};

}  // namespace realtime
