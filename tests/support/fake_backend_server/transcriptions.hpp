#pragma once
// Dictation's transcriptions for the end-to-end tests: POST
// /v1/ai/audio/transcriptions answers one fixed transcript for a signed-in user, and
// GET /test/transcription-requests answers what each request carried, oldest first:
// [{"format", "bytes" (the recording's size), "head" (its first four bytes)}].
#include "fake_backend/fake_backend.hpp"

namespace fake_backend_server {

inline constexpr const char* transcript = "Remind me to buy oat milk.";

void add_transcription_routes(fake_backend::FakeBackend& backend);

}  // namespace fake_backend_server
