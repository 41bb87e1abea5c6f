#pragma once
// The fake provider's own routes, for a test that drives it from another process
// (the end-to-end tests, through zintra-fake-provider-server):
//   POST /test/script  {"replies": [{"text": ["Hel", "lo"], "toolCalls": [{"name", "arguments", "id"?}],
//                                    "pauseMs"?, "status"?, "errorBody"?, "cut"?}]}
//                      queues replies as FakeProvider::script does; `arguments` is an
//                      object or JSON text
//   GET  /test/completions     the completion request bodies received, oldest first
//   GET  /test/transcriptions  each transcription's audio file: {fileName, bytes, head}
//   GET  /test/speeches        the speech request bodies received, oldest first
//   POST /test/speech  {"lengthMs": N}  how long each spoken answer is from now on
// They answer whatever key the provider expects.
#include <optional>

#include "fake_provider/fake_provider.hpp"
#include "loopback_http/server.hpp"

namespace fake_provider {

// The answer of a /test/ route; none for any other request.
std::optional<loopback_http::Response> answer_test_route(FakeProvider& provider, const loopback_http::Request& request);

}  // namespace fake_provider
