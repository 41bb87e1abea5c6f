#pragma once
// The sync transport over the workspace API of the maker's backend:
//   PUT and DELETE "/v1/workspace/{collection}/{id}" with `x-zintra-sync: v2`
//   (a PUT made from a base also with `x-base-updated-at`, answered 409 with the
//   server's copy when that copy is another),
//   GET "/v1/workspace/{collection}/changes?since={}&limit={}".
// Collection names and ids go into the path as one percent-encoded segment
// each, so that an id such as "a/b?c" can never reach another endpoint.
#include "backend_auth/run_session.hpp"
#include "sync_engine/transport.hpp"

namespace sync_engine {

class BackendSyncTransport final : public SyncTransport {
public:
    // Every exchange goes out with the run's session.
    explicit BackendSyncTransport(backend_auth::Session& session)
        : session_(session)
    {
    }

    std::expected<WriteAck, std::string> put_object(std::string_view collection, std::string_view object_id,
                                                    const json::Value& object) override;
    // The PUT with `x-base-updated-at`; a 409 answer is the stale acknowledgement.
    std::expected<WriteAck, std::string> put_object_from_base(std::string_view collection, std::string_view object_id,
                                                              const json::Value& object,
                                                              std::int64_t base_updated_at) override;
    std::expected<DeleteAck, std::string> delete_object(std::string_view collection,
                                                        std::string_view object_id) override;
    std::expected<PageOutcome, std::string> fetch_changes(std::string_view collection, std::int64_t since,
                                                          std::int64_t limit) override;

private:
    backend_auth::Session& session_;
};

}  // namespace sync_engine
