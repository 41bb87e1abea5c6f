#pragma once
// The assistant's per-user documents and the model catalogue, as the end-to-end
// tests need them from the fake backend server: the profile and the memory read
// and erased, seeded with the same text for every account.
#include <string>

#include "fake_backend/fake_backend.hpp"

namespace fake_backend_server {

struct AiSeed {
    std::string profile = "# USER.md\n";
    std::string memory = "# MEMORY.md\n";
};

void add_ai_routes(fake_backend::FakeBackend& backend, AiSeed seed);

}  // namespace fake_backend_server
