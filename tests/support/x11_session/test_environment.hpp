#pragma once
// One private X session for a whole test program, started before its first test:
//   const auto* const environment = ::testing::AddGlobalTestEnvironment(new x11_session::SessionEnvironment);
//   ... if (!x11_session::SessionEnvironment::session->ready()) GTEST_SKIP() << "needs Xvfb and openbox";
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
