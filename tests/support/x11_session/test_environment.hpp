#pragma once
// One private X session for a whole test program, started before its first test:
//   const auto* const environment = ::testing::AddGlobalTestEnvironment(new x11_session::SessionEnvironment);
//   ... in a test's SetUp: REQUIRE_X_SESSION();
#include <gtest/gtest.h>

#include "x11_session/x11_session.hpp"

namespace x11_session {

class SessionEnvironment : public ::testing::Environment {
public:
    void SetUp() override { session = new XSession; }
    void TearDown() override { delete session; }
    static inline XSession* session = nullptr;
};

}  // namespace x11_session

// Skips the test where Xvfb or openbox is not installed; fails it where they are
// but the session did not come up.
#define REQUIRE_X_SESSION()                                                                                            \
    do {                                                                                                               \
        const auto* x_session = ::x11_session::SessionEnvironment::session;                                            \
        if (!x_session->installed())                                                                                   \
            GTEST_SKIP() << "needs Xvfb and openbox";                                                                  \
        ASSERT_TRUE(x_session->ready()) << x_session->failure();                                                       \
    } while (false)
