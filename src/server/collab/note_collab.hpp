#pragma once
// The live-editing socket of a note, /v1/realtime/notes/{noteId}/collab: open
// to the note's owner and to those it is shared with as editors, each joining
// the one room of the owner's note.
#include <string>

#include "server/auth/accounts.hpp"
#include "server/collab/rooms.hpp"
#include "server/router/router.hpp"
#include "server/store/database.hpp"
#include "server/store/vault.hpp"
#include "server/workspace/shared_access.hpp"

namespace server_collab {

class NoteCollab {
public:
    NoteCollab(server_store::Database& database, const server_store::Vault& vault, server_auth::Accounts& accounts,
               server_workspace::SharedAccess& shared, RoomSettings settings = {});

    void add_routes(server_router::Router& router);
    Rooms& rooms() { return rooms_; }

private:
    boost::asio::awaitable<server_router::Answer> open(const server_router::Request& request,
                                                       const server_router::Captures& captures);
    // The room of the note for this user, or the refusal.
    std::expected<std::string, server_router::Response> room_of(const std::string& user_id, const std::string& note_id);

    server_store::Database& database_;
    const server_store::Vault& vault_;
    server_auth::Accounts& accounts_;
    server_workspace::SharedAccess& shared_;
    Rooms rooms_;
};

}  // namespace server_collab
