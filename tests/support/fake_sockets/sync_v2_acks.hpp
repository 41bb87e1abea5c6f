#pragma once
// Sync v2 writes on the fake backend answered as the production backend
// answers them: with the sequence number and the server's copy of the object
// ({"seq": n, "object": {...}}), so that the push can mark the object clean.
// The fake's built-in route answers {"seq": n} alone.
#include "fake_backend/fake_backend.hpp"

#include <functional>
#include <string>
#include <string_view>

namespace fake_sockets {

// `before_store` runs for each write before the server stores it, outside the
// backend's lock (a test may act there as if while the request was in flight).
using BeforeStore = std::function<void(const fake_backend::RecordedRequest&)>;
void serve_sync_v2_writes_with_object(fake_backend::FakeBackend& backend, BeforeStore before_store = {});

// "%2F" and its kin back to bytes.
std::string percent_decode(std::string_view text);

}  // namespace fake_sockets
