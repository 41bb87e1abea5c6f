/*
 * Carries out sync writes, deletes and change fetches as workspace API requests and turns the
 * replies into acknowledgements or pages. A write or delete builds its path, goes out through send
 * and is decoded by read_success; a PUT made from a base branches off to conflict_ack when the
 * answer is 409. Fetches take their own route, where an expired cursor is an ordinary outcome the
 * caller can act on. Failures come back as error text.
 */
#include "sync_engine/backend_transport.hpp"

#include <cstdio>

#include "backend_workspace/conditional_put.hpp"
#include "backend_workspace/paths.hpp"
#include "backend_workspace/sender.hpp"
#include "backend_workspace/status_errors.hpp"
#include "backend_workspace/sync_v2.hpp"

namespace sync_engine {
namespace {

namespace workspace = backend_workspace;

bool is_success(unsigned status) { return status >= 200 && status <= 299; }

// One write or delete with the token handling the push owns: one renewal and
// resend after a 401, a local sign-out after the second. Any other status
// comes back as the response.
std::expected<http::Response, std::string> send(backend_auth::Session& session, http::Method method,
                                                std::string_view path, const std::optional<json::Value>& body,
                                                std::optional<std::int64_t> base = std::nullopt)
{
    auto response = workspace::send_sync_v2_request(session, method, path, body, base);
    if (!response)
        return response;
    // A 401 ends here as an error, so put and delete_object see only other statuses and need no
    // sign-in handling of their own.
    if (response->status == 401)
        return std::unexpected(workspace::sign_out_after_rejection(session));
    return response;
}

template <class Record>
std::expected<Record, std::string> read_success(const http::Response& response)
{
    // The status is judged before the body, so a 500 whose body also failed to arrive is reported
    // by its status and not as a read failure.
    if (!is_success(response.status))
        return std::unexpected(workspace::backend_status_error(response));
    // With a 2xx status the server may already have taken the write, but without a readable body
    // there is no acknowledgement to act on, so the caller gets an error.
    if (response.body_error)
        return std::unexpected(*response.body_error);
    return read_reply<Record>(response.body);
}

// A conditional write the server refused, answered as a stale write with the
// server's copy ("/error/details", null when it sent none). The answer names
// no sequence: 0 lets every later change of the object in with the next pull.
std::expected<WriteAck, std::string> conflict_ack(const http::Response& response)
{
    // A 409 whose body does not parse becomes an error, not a stale acknowledgement.
    auto reply = workspace::parse_json_body(response);
    if (!reply)
        return std::unexpected(reply.error());
    return WriteAck{0, true, workspace::conflict_details(*reply), false};
}

std::expected<WriteAck, std::string> put(backend_auth::Session& session, std::string_view collection,
                                         std::string_view object_id, const json::Value& object,
                                         std::optional<std::int64_t> base)
{
    auto path = workspace::object_path(collection, object_id);
    if (!path)
        return std::unexpected(path.error());
    auto response = send(session, http::Method::Put, *path, object, base);
    if (!response)
        return std::unexpected(response.error());
    // This has to come before read_success, which turns every status outside 200 to 299 into an
    // error. Without a base a 409 does take that path, since the caller made no claim about the
    // server's copy.
    if (base && response->status == 409)
        return conflict_ack(*response);
    return read_success<WriteAck>(*response);
}

}  // namespace

std::expected<WriteAck, std::string>
BackendSyncTransport::put_object(std::string_view collection, std::string_view object_id, const json::Value& object)
{
    return put(session_, collection, object_id, object, std::nullopt);
}

std::expected<WriteAck, std::string> BackendSyncTransport::put_object_from_base(std::string_view collection,
                                                                                std::string_view object_id,
                                                                                const json::Value& object,
                                                                                std::int64_t base_updated_at)
{
    return put(session_, collection, object_id, object, base_updated_at);
}

std::expected<DeleteAck, std::string> BackendSyncTransport::delete_object(std::string_view collection,
                                                                          std::string_view object_id)
{
    auto path = workspace::object_path(collection, object_id);
    if (!path)
        return std::unexpected(path.error());
    // No base is passed, so the delete is unconditional and a 409 is a plain error.
    auto response = send(session_, http::Method::Delete, *path, std::nullopt);
    if (!response)
        return std::unexpected(response.error());
    return read_success<DeleteAck>(*response);
}

std::expected<PageOutcome, std::string> BackendSyncTransport::fetch_changes(std::string_view collection,
                                                                            std::int64_t since, std::int64_t limit)
{
    auto response = workspace::fetch_changes_response(session_, collection, since, limit);
    if (!response) {
        // Returned as a value, so that callers can tell an expired cursor from a failed request
        // without comparing error texts.
        if (response.error().is_cursor_expired())
            return PageOutcome{std::in_place_type<CursorExpired>};
        return std::unexpected(response.error().text());
    }
    auto body = response->complete_body();
    if (!body)
        return std::unexpected(std::string(decode_error_text));
    auto page = read_reply<ChangesPage>(*body);
    if (!page)
        return std::unexpected(page.error());
    // Changes that could not be read do not fail the page; the readable ones are still returned.
    // The name is printed with an explicit length because a string_view need not end in a null
    // character.
    if (page->changes.skipped > 0)
        std::fprintf(stderr, "zintra: Warning: %zu changes of %.*s could not be read and were passed over\n",
                     page->changes.skipped, static_cast<int>(collection.size()), collection.data());
    return PageOutcome{std::in_place_type<ChangesPage>, std::move(*page)};
}

}  // namespace sync_engine
