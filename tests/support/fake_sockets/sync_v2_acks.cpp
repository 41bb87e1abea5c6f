/*
 * Answers PUT writes under /v1/workspace/ on the fake backend: the handler refuses requests
 * without a user, cuts the path into decoded segments, parses the JSON body, runs the caller's
 * hook, stores through put_object and returns the new sequence number with the object just parsed.
 */
#include "fake_sockets/sync_v2_acks.hpp"

#include "text/percent_encoding.hpp"

#include <vector>

namespace fake_sockets {
namespace {

// Splits before decoding, so an escaped slash stays inside its segment:
// "/v1/workspace/notes/a%2Fb" gives v1, workspace, notes and a/b. Empty segments are dropped.
std::vector<std::string> split_path(std::string_view path)
{
    std::vector<std::string> segments;
    std::size_t start = 0;
    while (start <= path.size()) {
        auto slash = path.find('/', start);
        auto end = slash == std::string_view::npos ? path.size() : slash;
        if (end > start)
            segments.push_back(percent_decode(path.substr(start, end - start)));
        if (slash == std::string_view::npos)
            break;
        start = slash + 1;
    }
    return segments;
}

}  // namespace

// Text that does not decode comes back unchanged.
std::string percent_decode(std::string_view text)
{
    return text::percent_decode_segment(text).value_or(std::string(text));
}

void serve_sync_v2_writes_with_object(fake_backend::FakeBackend& backend, BeforeStore before_store)
{
    backend.route("PUT", "/v1/workspace/",
                  [&backend, before_store](const fake_backend::RecordedRequest& request,
                                           const std::optional<std::string>& user_id) {
                      if (!user_id)
                          return fake_backend::Reply{401, R"({"error":{"message":"Unauthorized"}})"};
                      auto segments = split_path(request.path);  // v1, workspace, collection, id
                      auto data = json::Value::parse(request.body, nullptr, false);
                      // Parsing with exceptions off marks malformed JSON as discarded, so it gets
                      // a 400 here and never reaches the hook or the store.
                      if (segments.size() != 4 || data.is_discarded())
                          return fake_backend::Reply{400, R"({"error":{"message":"Bad request"}})"};
                      if (before_store)
                          before_store(request);
                      auto seq = backend.put_object(*user_id, segments[2], segments[3], data);
                      json::Value ack{{"seq", seq}, {"object", data}};
                      return fake_backend::Reply{200, ack.dump()};
                  });
}

}  // namespace fake_sockets
