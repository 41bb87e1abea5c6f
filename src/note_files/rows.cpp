/*
 * Brings the server's rows that link a note to its attachments into line with the attachments the
 * note refers to. The ids come from the caller or from a walk over the stored note's blocks; the
 * collection is then listed once, missing rows are created and the note's surplus rows deleted. A
 * row's id is built from the note and attachment ids alone, so a later run recognises rows that
 * already exist. Failures are logged and not returned to the caller.
 */
#include "note_files/rows.hpp"

#include "backend_workspace/collections.hpp"
#include "local_store/declared_record_policy.hpp"
#include "local_store/object_reader.hpp"
#include "local_store/random.hpp"
#include "records/note.hpp"

#include <algorithm>
#include <cstdio>

#include <fmt/format.h>

namespace note_files {
namespace {

void warn(const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); }

bool is_plain_byte(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_';
}

// The returned view points into the string held by `value`, so it is valid only while that value
// lives unchanged. A link consisting of the prefix alone gives nothing, so a returned id is never
// empty.
std::optional<std::string_view> attachment_of_link(const json::Value& value)
{
    if (!value.is_string())
        return std::nullopt;
    const auto& link = value.get_ref<const std::string&>();
    if (link.size() <= attachment_link_prefix.size() || !link.starts_with(attachment_link_prefix))
        return std::nullopt;
    return std::string_view(link).substr(attachment_link_prefix.size());
}

bool wanted_contains(const std::vector<std::string>& wanted, std::string_view id)
{
    return std::ranges::find(wanted, id) != wanted.end();
}

}  // namespace

bool is_plain_id(std::string_view id)
{
    return !id.empty() && std::ranges::all_of(id, [](char c) { return is_plain_byte(static_cast<unsigned char>(c)); });
}

std::string note_file_row_id(std::string_view note_id, std::string_view attachment_id)
{
    // Plain ids contain no colon, so for them the two parts stay distinct: note n1 and attachment
    // a1 give nf:n1:a1.
    return fmt::format("nf:{}:{}", note_id, attachment_id);
}

void collect_attachment_ids(const json::Value& value, std::vector<std::string>& ids)
{
    if (value.is_array()) {
        for (const auto& element : value)
            collect_attachment_ids(element, ids);
        return;
    }
    if (!value.is_object())
        return;
    if (auto src = value.find("src"); src != value.end()) {
        if (auto attachment = attachment_of_link(*src))
            ids.emplace_back(*attachment);
    }
    if (auto attachment = value.find("attachmentId");
        attachment != value.end() && attachment->is_string() && !attachment->get_ref<const std::string&>().empty())
        ids.push_back(attachment->get<std::string>());
    // Strings return at once from the recursive call, so the two members read above are not
    // counted twice. Duplicates are kept: an object with src for a1, attachmentId a2 and a nested
    // attachmentId a1 appends a1, a2, a1.
    for (const auto& member : value)  // objects iterate in ascending key order
        collect_attachment_ids(member, ids);
}

void sync_note_file_rows(backend_auth::Session& session, const std::string& note_id,
                         const std::vector<std::string>& attachment_ids)
{
    if (!is_plain_id(note_id))
        return;
    std::vector<std::string> wanted;
    // An id that is not plain gets no row, and an existing row of this note for such an id counts
    // as no longer referenced.
    std::ranges::copy_if(attachment_ids, std::back_inserter(wanted), [](const auto& id) { return is_plain_id(id); });
    auto listed = backend_workspace::fetch_workspace_collection<records::NoteFile>(session, note_files_collection);
    if (!listed) {
        warn(fmt::format("note file rows: list failed, leaving rows untouched: {}", listed.error()));
        return;
    }
    // With a1 and a2 wanted and rows for a2 and a3 listed, this loop creates a1 and skips a2, and
    // the next one deletes a3. A failed save or delete is logged and the loop goes on.
    for (const auto& attachment_id : wanted) {
        auto row_id = note_file_row_id(note_id, attachment_id);
        if (std::ranges::any_of(*listed, [&](const records::NoteFile& row) { return row.id == row_id; }))
            continue;
        const auto now = local_store::now_epoch_ms();
        records::NoteFile row{row_id, note_id, attachment_id, now, now};
        if (auto saved = backend_workspace::put_workspace_object(session, note_files_collection, row_id, row); !saved)
            warn(fmt::format("note file rows: save {} failed: {}", row_id, saved.error()));
    }
    for (const auto& row : *listed) {
        // The list covers the whole collection, so rows of other notes must be passed over here.
        if (row.noteId != note_id || wanted_contains(wanted, row.attachmentId))
            continue;
        if (auto deleted = backend_workspace::delete_workspace_object(session, note_files_collection, row.id); !deleted)
            warn(fmt::format("note file rows: delete {} failed: {}", row.id, deleted.error()));
    }
}

void sync_stored_note_file_rows(local_store::UserStore& store, backend_auth::Session& session,
                                const std::string& note_id)
{
    using NotePolicy = local_store::DeclaredRecordPolicy<records::Note, local_store::synced_envelope_depth>;
    auto note = local_store::get_object<NotePolicy>(store, "notes", note_id);
    if (!note) {
        warn(fmt::format("note file rows: reading note {} failed: {}", note_id, note.error()));
        return;
    }
    // A note that is not in the store leaves the server's rows as they are.
    if (!*note)
        return;
    std::vector<std::string> ids;
    // A stored note without blocks passes an empty list on, which deletes all the listed rows of
    // this note.
    if ((*note)->blocks) {
        collect_attachment_ids(*(*note)->blocks, ids);
        // std::unique drops only neighbouring duplicates, hence the sort: a1, a2, a1 becomes a1,
        // a2.
        std::ranges::sort(ids);
        ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    }
    sync_note_file_rows(session, note_id, ids);
}

}  // namespace note_files
