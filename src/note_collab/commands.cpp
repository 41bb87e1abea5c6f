#include "note_collab/commands.hpp"

namespace note_collab {

app::CommandResult note_collab_open(app::State<CollabRegistry> registry, std::string note_id)
{
    registry->open(note_id);
    return json::Value(nullptr);
}

app::CommandResult note_collab_send(app::State<CollabRegistry> registry, std::string note_id, std::string data)
{
    if (auto bytes = decode_frame(data))
        registry->send(note_id, std::move(*bytes));
    return json::Value(nullptr);
}

app::CommandResult note_collab_close(app::State<CollabRegistry> registry, std::string note_id)
{
    registry->close(note_id);
    return json::Value(nullptr);
}

std::vector<app::CommandEntry> note_collab_commands()
{
    using app::Execution;
    return {
        app::command("note_collab_open", Execution::async, &note_collab_open, "noteId"),
        // Served on the bridge itself: they only touch the tables and the queue.
        app::command("note_collab_send", Execution::sync, &note_collab_send, "noteId", "data"),
        app::command("note_collab_close", Execution::sync, &note_collab_close, "noteId"),
    };
}

}  // namespace note_collab
