#pragma once
// The realtime change channel: one task for the life of the process that,
// while someone is signed in, keeps a WebSocket to the backend open and turns
// each change notice into the event zintra://workspace-changed. A "reset"
// notice marks its collection for a full re-read on the next pull. Failures
// are never reported; the task waits and tries again.
#include "backend_auth/user_caches.hpp"
#include "io_runtime/io_runtime.hpp"
#include "local_store/context.hpp"
#include "platform/desktop/bridge.hpp"
#include "realtime/session_access.hpp"
#include "ws_client/socket.hpp"

#include <boost/asio/awaitable.hpp>

#include <boost/asio/any_io_executor.hpp>

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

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

// The socket of the channel's current connection. The task holds it there
// while connected; end() may be called from any thread and cancels that
// socket on the task's strand, so the connection ends with its next step.
// No strand is kept once the connection is gone: the slot may outlive the runtime.
class ConnectionSlot : public std::enable_shared_from_this<ConnectionSlot> {
public:
    explicit ConnectionSlot(io_runtime::IoRuntime& runtime)
        : runtime_(runtime)
    {
    }

    // Keeps the socket in the slot for its own lifetime.
    class Hold {
    public:
        // `ends_seen`: the slot's count of end() calls when the connection began.
        Hold(ConnectionSlot& slot, ws_client::BackendSocket& socket, boost::asio::any_io_executor strand,
             std::uint64_t ends_seen);
        ~Hold();
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

        // An end() came while the connection was being made, before it was held here.
        bool ended_before_held() const { return ended_; }

    private:
        ConnectionSlot& slot_;
        bool ended_ = false;
    };

    // Any thread.
    void end();
    std::uint64_t ends();

private:
    void cancel(std::uint64_t connection);

    io_runtime::IoRuntime& runtime_;
    std::mutex mutex_;
    ws_client::BackendSocket* socket_ = nullptr;
    std::optional<boost::asio::any_io_executor> strand_;
    std::uint64_t connection_ = 0;  // counts the sockets held, so that a late end() spares a newer one
    std::uint64_t ends_ = 0;  // counts end() calls, so that one reaches a socket not yet held
};

// The task body; it never returns on its own. Each connection belongs to the
// user signed in when it opened: once another user (or nobody) is signed in,
// its notices are dropped and it ends, and the next pass connects for the
// session found then.
boost::asio::awaitable<void> run_realtime_channel(SessionAccess& session, const local_store::StoreContext& store,
                                                  platform::EventSink& events, ConnectionSlot& slot,
                                                  ChannelTiming timing = {});

// The process's one channel; the application's set-up step creates it and calls
// start() once. The task keeps its own copies of the session and the store, so
// it needs only the runtime and the event sink to outlive it until the runtime
// stops.
class RealtimeChannel : public std::enable_shared_from_this<RealtimeChannel> {
public:
    RealtimeChannel(io_runtime::IoRuntime& runtime, std::shared_ptr<SessionAccess> session,
                    local_store::StoreContext store, platform::EventSink& events, ChannelTiming timing = {});
    void start();
    // Ends the current connection, if any; the channel goes on from its sign-in check.
    void end_connection();
    // A sign-out or a sign-in as somebody else ends the current connection at once.
    void end_connection_on_user_change(backend_auth::UserCaches& caches);

private:
    io_runtime::IoRuntime& runtime_;
    std::shared_ptr<SessionAccess> session_;
    local_store::StoreContext store_;
    platform::EventSink& events_;
    ChannelTiming timing_;
    std::shared_ptr<ConnectionSlot> slot_ = std::make_shared<ConnectionSlot>(runtime_);
    bool started_ = false;
};

}  // namespace realtime
