/*
 * Hands the front end's open, send and close calls to the shared registry and answers null each
 * time, whatever became of the call.
 */
#include "note_collab/commands.hpp"

namespace note_collab {

command::CommandResult note_collab_open(command::State<CollabRegistry> registry, std::string note_id)
{
    registry->open(note_id);
    return json::Value(nullptr);
}

command::CommandResult note_collab_send(command::State<CollabRegistry> registry, std::string note_id, std::string data)
{
    // A frame that does not decode yields no bytes and is skipped; the caller gets the same null
    // as for one passed on.
    if (auto bytes = decode_frame(data))
        registry->send(note_id, std::move(*bytes));
    return json::Value(nullptr);
}

command::CommandResult note_collab_close(command::State<CollabRegistry> registry, std::string note_id)
{
    registry->close(note_id);
    return json::Value(nullptr);
}

std::vector<command::CommandEntry> commands()
{
    using command::Execution;
    // The argument names follow the order of each function's parameters after the registry.
    return {
        command::entry("note_collab_open", Execution::async, &note_collab_open, "noteId"),
        // Served on the bridge itself: they only touch the tables and the queue.
        command::entry("note_collab_send", Execution::sync, &note_collab_send, "noteId", "data"),
        command::entry("note_collab_close", Execution::sync, &note_collab_close, "noteId"),
    };
}

}  // namespace note_collab
