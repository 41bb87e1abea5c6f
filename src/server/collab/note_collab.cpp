/*
 * Lets a user into the live editing of a note, or answers why not. A request is authenticated
 * first, then checked to be a WebSocket upgrade, and after that one database read settles whether
 * the user owns the note or may edit it. What comes out is a room key, which goes to the rooms
 * together with the login session's id. A refusal is an ordinary HTTP answer given in place of a
 * socket.
 */
#include "server/collab/note_collab.hpp"

#include "result/try.hpp"
#include "server/store/user_keys.hpp"
#include "server/workspace/objects.hpp"

namespace server_collab {
namespace {

namespace asio = boost::asio;
using server_router::error_response;
using server_router::Response;

constexpr std::string_view refusal =
    "Only the note's owner and the people it is shared with as editors can edit it live.";

}  // namespace

NoteCollab::NoteCollab(server_store::Database& database, const server_store::Vault& vault,
                       server_auth::Accounts& accounts, server_workspace::SharedAccess& shared, RoomSettings settings)
    : database_(database)
    , vault_(vault)
    , accounts_(accounts)
    , shared_(shared)
    , rooms_(settings)
{
}

void NoteCollab::add_routes(server_router::Router& router)
{
    router.add("GET", "/v1/realtime/notes/{}/collab", server_router::member_endpoint(this, &NoteCollab::open));
}

std::expected<std::string, Response> NoteCollab::room_of(const std::string& user_id, const std::string& note_id)
{
    enum class Reach { own, editor, viewer, none };
    std::string owner = user_id;
    auto reach = database_.read<Reach>([&](server_store::Connection& connection) -> std::expected<Reach, std::string> {
        auto key = TRY(server_store::user_data_key(connection, vault_, user_id));
        server_workspace::Objects own(connection, key, user_id);
        auto mine = TRY(own.find("notes", note_id));
        // The user's own deleted note counts as not found, so the search goes on to what others
        // have shared.
        if (mine && !mine->deleted)
            return Reach::own;
        auto grant = TRY(shared_.reach(connection, user_id, "notes", note_id, nullptr));
        if (!grant)
            return Reach::none;
        // Also set for a viewer, but the key is built from it after viewers have been turned away.
        owner = grant->owner_id;
        return grant->editable() ? Reach::editor : Reach::viewer;
    });
    if (!reach) {
        // The cause goes to the log; the client gets a general message.
        std::fprintf(stderr, "zintra-server: %s\n", reach.error().c_str());
        return std::unexpected(
            error_response(500, "internal", "The server could not complete the request. Try again later."));
    }
    // Both cases get the same answer, so it does not tell whether the note exists.
    if (*reach == Reach::viewer || *reach == Reach::none)
        return std::unexpected(error_response(403, "forbidden", refusal));
    // One room per note of its owner: an owner's and an editor's sockets meet there.
    return owner + "\n" + note_id;
}

asio::awaitable<server_router::Answer> NoteCollab::open(const server_router::Request& request,
                                                        const server_router::Captures& captures)
{
    auto principal = accounts_.authenticate(request);
    if (!principal)
        co_return server_router::Answer{principal.error(), {}};
    if (!request.websocket_upgrade)
        co_return server_router::Answer{error_response(426, "upgrade_required", "This endpoint is a WebSocket."), {}};
    auto room = room_of(principal->user_id, captures.at(0));
    if (!room)
        co_return server_router::Answer{room.error(), {}};
    // The session id goes along so that Rooms::revoke can find this socket later.
    co_return server_router::Answer{{}, rooms_.session(*room, principal->session_id)};
}

}  // namespace server_collab
