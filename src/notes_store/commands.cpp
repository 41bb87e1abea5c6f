/*
 * Gives the front end its note commands and appends those of the notebooks. Each note handler
 * begins a run, which supplies the store and the backend session, and passes both to the note
 * flows along with a check for live editing. Saving additionally tells other views about a
 * conflict copy, and listing estimates the size of its reply in advance.
 */
#include "notes_store/commands.hpp"

#include <algorithm>
#include <iterator>

#include "backend_auth/backend.hpp"
#include "local_store/context.hpp"
#include "local_store/user_store.hpp"
#include "note_collab/registry.hpp"
#include "notes_store/note_folders.hpp"
#include "notes_store/notes.hpp"
#include "notes_store/records.hpp"
#include "realtime/notice.hpp"
#include "records/events.hpp"
#include "result/try.hpp"
#include "sync_collection/commands.hpp"
#include "json/write.hpp"

namespace notes_store {
namespace {

using Store = command::State<local_store::StoreContext>;
using Backend = command::State<backend_auth::Backend>;

// Notes range from a line to megabytes: the reply is sized from their text.
std::size_t expected_reply_size(const std::vector<records::Note>& notes)
{
    constexpr std::size_t per_note = 256;  // keys, stamps, tags and small blocks
    // Two notes with 10 bytes of title and 1000 of body each give 2 + 2 * (10 + 1000 + 256) =
    // 2534. It is only an estimate, as escaping can lengthen the text.
    std::size_t size = 2;
    for (const auto& note : notes)
        size += note.title.size() + note.body.size() + per_note;
    return size;
}

command::TextResult notes_list_command(const command::AppHandle& app, Store context, Backend backend)
{
    auto run = TRY(backend_auth::Run::begin(*context, *backend));
    auto notes = TRY(notes_list(NotesServices{run.store, run.session, collab_check(app)}));
    return sync_collection::list_reply(notes, expected_reply_size(notes));
}

command::CommandResult note_save_command(const command::AppHandle& app, Store context, Backend backend,
                                         records::Note note)
{
    auto run = TRY(backend_auth::Run::begin(*context, *backend));
    // A conflict is a result with its own status and not an error, so it gets past TRY and reaches
    // both the event below and the reply.
    auto saved = TRY(note_save(NotesServices{run.store, run.session, collab_check(app)}, note));
    // Other views learn of the conflict copy; the event names no object.
    if (saved.status == records::NoteSaveStatus::conflict && app.events)
        app.events->emit(std::string(records::event_names::workspace_changed),
                         realtime::workspace_changed_payload(notes_collection, std::nullopt, "upsert"));
    return json::to_value(saved);
}

command::CommandResult note_delete_command(const command::AppHandle& app, Store context, Backend backend,
                                           std::string id)
{
    auto run = TRY(backend_auth::Run::begin(*context, *backend));
    TRY(note_delete(NotesServices{run.store, run.session, collab_check(app)}, id));
    return json::Value(nullptr);
}

}  // namespace

CollabCheck collab_check(const command::AppHandle& app)
{
    auto registry = app.state ? app.state->find<note_collab::CollabRegistry>() : nullptr;
    // Without application state or a registry the returned check is empty, so its user must test
    // it before calling it.
    if (!registry)
        return {};
    // The registry is asked at each call, so the answer reflects that moment and not the start of
    // the command. A note that is open but waiting to reconnect does not count as live.
    return [registry](std::string_view note_id) { return registry->has_session(std::string(note_id)); };
}

std::vector<command::CommandEntry> commands()
{
    using command::Execution;
    // The names after a handler belong to its parameters beyond the app handle and the states:
    // none for the list, one each for save and delete. They must change together with the
    // handler's signature.
    std::vector<command::CommandEntry> entries{
        command::entry(std::string(NotesPolicy::list_command), Execution::async, &notes_list_command),
        command::entry(std::string(NotesPolicy::save_command), Execution::async, &note_save_command,
                       NotesPolicy::record_key),
        command::entry(std::string(NotesPolicy::delete_command), Execution::async, &note_delete_command, "id"),
    };
    std::ranges::move(sync_collection::collection_commands<NoteFoldersPolicy>(), std::back_inserter(entries));
    return entries;
}

}  // namespace notes_store
