#pragma once
// A sign-in as a user of the fake backend, stored as the sign-in command
// stores it: a user change empties the per-user caches and counts as one.
#include <gtest/gtest.h>

#include <string>

#include "backend_auth/session_writer.hpp"
#include "fake_backend/fake_backend.hpp"

namespace devices {

inline fake_backend::Session sign_in_as(backend_auth::Backend& backend, fake_backend::FakeBackend& server,
                                        const std::string& user_id)
{
    auto session = server.issue_session(user_id);
    records::BackendAuthResponse reply;
    reply.accessToken = session.access_token;
    reply.refreshToken = session.refresh_token;
    reply.user.id = user_id;
    reply.user.email = user_id;
    auto stored = backend_auth::store_new_session(backend, reply);
    EXPECT_TRUE(stored) << stored.error();
    return session;
}

}  // namespace devices
