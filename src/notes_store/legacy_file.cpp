#include "notes_store/legacy_file.hpp"

#include "local_store/legacy_file_import.hpp"
#include "local_store/object_writer.hpp"
#include "notes_store/records.hpp"
#include "result/try.hpp"

namespace notes_store {

std::expected<void, std::string> migrate_notes_json(local_store::UserStore& store)
{
    static constexpr local_store::LegacyFile file{legacy_notes_file_name, notes_json_marker,
                                                  "migration.notes_json.damaged", "parse notes store"};
    return local_store::import_legacy_file_once<records::LegacyNotesFile>(
        store, file, [&](const records::LegacyNotesFile& contents) -> std::expected<void, std::string> {
            for (const auto& note : contents.notes)
                TRY(local_store::put_object<NotePolicy>(store, notes_collection, note.id, note));
            return {};
        });
}

}  // namespace notes_store
