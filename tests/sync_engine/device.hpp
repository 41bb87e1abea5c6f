#pragma once
// One simulated installation: a temporary home signed in on the shared fake
// backend, and the sync transport over the real HTTP client. Two devices signed in as one user share the backend's
// workspace, as two computers of one user do.
#include "devices/temporary_home.hpp"
#include "fake_backend/fake_backend.hpp"
#include "local_store/guarded_write.hpp"
#include "local_store/json_value_policy.hpp"
#include "local_store/object_reader.hpp"
#include "local_store/object_rows.hpp"
#include "local_store/object_writer.hpp"
#include "sync_engine/backend_transport.hpp"
#include "sync_engine/pull.hpp"
#include "sync_engine/push.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>

namespace sync_test {

class Device : public devices::TemporaryHome {
public:
    Device(fake_backend::FakeBackend& server, const std::string& user_id)
        : TemporaryHome(server, user_id)
    {
    }

    // A transport under the session of a run that starts now.
    sync_engine::SyncTransport& transport() { return transports_.emplace_back(session()); }

    // A local save as the collection stores make it: object and outbox rows with the dirty mark.
    void save(const std::string& collection, const std::string& id, const json::Value& value)
    {
        auto put = local_store::put_object<local_store::JsonValuePolicy>(store(), collection, id, value,
                                                                         local_store::PushQueue::mark_dirty);
        ASSERT_TRUE(put) << put.error();
    }
    void remove(const std::string& collection, const std::string& id)
    {
        auto written = local_store::write_tombstone(store(), collection, id, local_store::delete_marker(id),
                                                    local_store::PushQueue::mark_dirty);
        ASSERT_TRUE(written) << written.error();
    }

    std::optional<json::Value> read(const std::string& collection, const std::string& id)
    {
        auto object = local_store::get_object<local_store::JsonValuePolicy>(store(), collection, id);
        EXPECT_TRUE(object) << object.error();
        return object ? *object : std::nullopt;
    }

    std::expected<void, std::string> push(const std::string& collection)
    {
        sync_engine::NoopStaleAckHandler handler;
        return sync_engine::push_dirty_objects(store(), transport(), collection, handler);
    }
    std::expected<void, std::string> pull(const std::string& collection)
    {
        return sync_engine::pull_changes(store(), transport(), collection);
    }

private:
    std::deque<sync_engine::BackendSyncTransport> transports_;
};

}  // namespace sync_test
