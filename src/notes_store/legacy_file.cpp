/*
 * Brings the notes of the old file into the store through the shared one-time import, which hands
 * the parsed contents to a callback that stores them note by note.
 */
#include "notes_store/legacy_file.hpp"

#include "local_store/guarded_write.hpp"
#include "local_store/legacy_file_import.hpp"
#include "local_store/object_writer.hpp"
#include "notes_store/records.hpp"
#include "result/try.hpp"

#include <cstdio>
#include <string>

namespace notes_store {

std::expected<void, std::string> migrate_notes_json(local_store::UserStore& store)
{
    static constexpr local_store::LegacyFile file{legacy_notes_file_name, notes_json_marker,
                                                  "migration.notes_json.damaged", "parse notes store"};
    // A failed version lookup ends the callback with an error, while a note that cannot be stored
    // costs one warning and the loop goes on to the next.
    return local_store::import_legacy_file_once<records::LegacyNotesFile>(
        store, file, [&](const records::LegacyNotesFile& contents) -> std::expected<void, std::string> {
            for (const auto& note : contents.notes) {
                // A note stored (or deleted) since is newer than the file's copy.
                if (TRY(local_store::read_row_version(store, notes_collection, note.id)))
                    continue;
                // No row version exists for this id at this point, so the put adds a note and does
                // not replace one already seen.
                if (auto put = local_store::put_object<NotePolicy>(store, notes_collection, note.id, note); !put)
                    std::fprintf(stderr, "Warning: note %s of %s was not imported: %s\n", note.id.c_str(),
                                 std::string(legacy_notes_file_name).c_str(), put.error().c_str());
            }
            return {};
        });
}

}  // namespace notes_store
