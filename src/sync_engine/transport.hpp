#pragma once
// What the engine needs of the backend: one write, one delete and one page of
// the change feed of a collection. Token handling (one renewal and resend
// after a 401, the local sign-out after a second one) and the backend's error
// texts are the transport's; the engine sees records or failure texts.
#include "sync_engine/wire.hpp"
#include "json/value.hpp"

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <variant>

namespace sync_engine {

// The feed answered 410: the cursor is too old and the collection must be read again from 0.
struct CursorExpired { };

inline constexpr std::string_view cursor_expired_text = "sync cursor expired; re-sync from 0";
// The server said more changes follow but did not move the cursor on (asked at, answered).
inline constexpr std::string_view cursor_stuck_text =
    "sync stopped: the server's change feed did not move past cursor {} (it answered {} with more to come)";

using PageOutcome = std::variant<ChangesPage, CursorExpired>;

class SyncTransport {
public:
    virtual ~SyncTransport() = default;

    // PUT of the object's record JSON; the acknowledgement, or a failure text.
    virtual std::expected<WriteAck, std::string> put_object(std::string_view collection, std::string_view object_id,
                                                            const json::Value& object) = 0;
    // The PUT made from the server's copy stamped `base_updated_at`: a server
    // that checks it and holds another copy answers with its own, as a stale
    // acknowledgement, instead of storing the write. Without the check, the PUT.
    virtual std::expected<WriteAck, std::string> put_object_from_base(std::string_view collection,
                                                                      std::string_view object_id,
                                                                      const json::Value& object, std::int64_t)
    {
        return put_object(collection, object_id, object);
    }
    // DELETE of the object; the acknowledgement, or a failure text.
    virtual std::expected<DeleteAck, std::string> delete_object(std::string_view collection,
                                                                std::string_view object_id) = 0;
    // One page of changes after `since`.
    virtual std::expected<PageOutcome, std::string> fetch_changes(std::string_view collection, std::int64_t since,
                                                                  std::int64_t limit) = 0;
};

}  // namespace sync_engine
