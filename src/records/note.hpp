/*
 * Defines notes, the folders that group them and the rows that tie a note to an attachment, with
 * the JSON keys of each. The records refer to one another by id text rather than by pointer, so
 * each can be loaded, stored or removed alone and a reference may outlive its target. `Note` ends
 * its key list with the shared tail from share.hpp. Free-form parts of a note are kept as raw JSON
 * values instead of typed structs.
 */
#pragma once
// Notes, notebooks and the rows that link a note to an uploaded attachment.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "records/share.hpp"
#include "json/form.hpp"
#include "json/value.hpp"

namespace records {

struct Note {
    std::string id{};
    std::string title{};
    std::string body{};
    std::int64_t createdAt = 0;
    std::int64_t updatedAt = 0;
    std::vector<std::string> tags{};
    // Kept as a raw JSON value, so this record does not check the shape of the content. It stands
    // beside `body` and nothing here keeps the two in step.
    std::optional<json::Value> blocks{};
    std::int64_t schemaVersion = 0;
    std::optional<std::string> folderId{};
    std::optional<std::string> color{};
    bool pinned = false;
    std::optional<std::int64_t> deletedAt{};
    // `share_tail<Note>()` names `ownerId`, `share` and `sharedWith` directly, so renaming one of
    // the three here fails to compile.
    std::optional<std::string> ownerId{};
    std::optional<json::Value> share{};
    std::optional<json::Value> sharedWith{};

    bool operator==(const Note&) const = default;

    // `schemaVersion` and `pinned` are left out when they hold their empty value. A note with
    // version 0 that is not pinned is written without either key, and both members come back as 0
    // and false.
    static constexpr auto json_form =
        json::record<Note>("Note", json::required("id", &Note::id), json::required("title", &Note::title),
                           json::defaulted("body", &Note::body), json::required("createdAt", &Note::createdAt),
                           json::required("updatedAt", &Note::updatedAt), json::defaulted("tags", &Note::tags),
                           json::optional("blocks", &Note::blocks),
                           json::defaulted("schemaVersion", &Note::schemaVersion).omit_when_empty(),
                           json::optional("folderId", &Note::folderId), json::optional("color", &Note::color),
                           json::defaulted("pinned", &Note::pinned).omit_when_empty(),
                           json::optional("deletedAt", &Note::deletedAt), share_tail<Note>());
};

struct NoteFolder {
    std::string id{};
    std::string name{};
    // None for a folder without a parent. The type does not rule out a parent chain that loops, so
    // code walking upwards needs its own stop.
    std::optional<std::string> parentId{};
    std::optional<std::string> color{};
    std::int64_t createdAt = 0;
    std::int64_t updatedAt = 0;

    bool operator==(const NoteFolder&) const = default;

    static constexpr auto json_form = json::record<NoteFolder>(
        "NoteFolder", json::required("id", &NoteFolder::id), json::required("name", &NoteFolder::name),
        json::optional("parentId", &NoteFolder::parentId), json::optional("color", &NoteFolder::color),
        json::required("createdAt", &NoteFolder::createdAt), json::required("updatedAt", &NoteFolder::updatedAt));
};

// A link row with its own `id`, so one note can have several attachments and one attachment can
// serve several notes. The timestamps are defaulted to 0 here, where `Note` and `NoteFolder`
// require them.
struct NoteFile {
    std::string id{};
    std::string noteId{};
    std::string attachmentId{};
    std::int64_t createdAt = 0;
    std::int64_t updatedAt = 0;

    bool operator==(const NoteFile&) const = default;

    static constexpr auto json_form = json::record<NoteFile>(
        "NoteFile", json::required("id", &NoteFile::id), json::required("noteId", &NoteFile::noteId),
        json::required("attachmentId", &NoteFile::attachmentId), json::defaulted("createdAt", &NoteFile::createdAt),
        json::defaulted("updatedAt", &NoteFile::updatedAt));
};

// The legacy notes file, read once on import; nothing writes it.
struct LegacyNotesFile {
    std::vector<Note> notes{};

    bool operator==(const LegacyNotesFile&) const = default;

    // The form is named "Store", not after the struct. `notes` is required, so an object without
    // that key is not taken for an empty file.
    static constexpr auto json_form =
        json::record<LegacyNotesFile>("Store", json::required("notes", &LegacyNotesFile::notes));
};

}  // namespace records
