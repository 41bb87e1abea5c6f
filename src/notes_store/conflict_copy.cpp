/*
 * Keeps the losing version of a note as a separate tagged note and decides whether an earlier copy
 * may be reused for it. write_conflict_copy looks for a copy whose content still matches the
 * digest recorded for it, refreshes that one through a guarded write, and makes a new copy when
 * there is none or the guard refuses. After a successful write the digest of the stored note goes
 * into the sync metadata, where the next conflict of the same note compares against it.
 */
#include "notes_store/conflict_copy.hpp"

#include "local_store/collection_loader.hpp"
#include "local_store/database.hpp"
#include "local_store/digest.hpp"
#include "local_store/guarded_write.hpp"
#include "local_store/meta.hpp"
#include "local_store/object_reader.hpp"
#include "local_store/object_writer.hpp"
#include "local_store/random.hpp"
#include "notes_store/records.hpp"
#include "result/try.hpp"
#include "text/utf8.hpp"
#include "text/white_space.hpp"
#include "json/write.hpp"

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include <fmt/format.h>

namespace notes_store {
namespace {

std::optional<std::string> environment_text(const char* name)
{
    const char* value = std::getenv(name);
    // Text that is not valid UTF-8 counts as unset, because the name ends up in a note title that
    // is written out as JSON.
    if (!value || !text::is_valid_utf8(value))
        return std::nullopt;
    return std::string(value);
}

std::string device_name()
{
    if (auto name = environment_text("COMPUTERNAME"))
        return *name;
    if (auto name = environment_text("HOSTNAME"))
        return *name;
    return "this device";
}

std::string utc_date(std::int64_t now_ms)
{
    using namespace std::chrono;
    // floor rounds towards the past, so a negative time still gets its own day: -1 ms gives
    // 1969-12-31, where plain truncation would give 1970-01-01.
    const sys_days day = floor<days>(sys_time<milliseconds>(milliseconds(now_ms)));
    const year_month_day date(day);
    return fmt::format("{:04}-{:02}-{:02}", static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                       static_cast<unsigned>(date.day()));
}

bool has_tag(const records::Note& note, std::string_view tag)
{
    return std::ranges::find(note.tags, tag) != note.tags.end();
}

// "conflict_copy.<copy id>": what this device last stored into the copy.
std::string fingerprint_key(std::string_view copy_id) { return fmt::format("conflict_copy.{}", copy_id); }

// Digest of the note's JSON text, so a change to any field that text carries, not just the body,
// makes the copy count as edited.
std::string fingerprint(const records::Note& copy) { return local_store::text_digest(json::write_text(copy)); }

// Answers false when no digest was recorded under the copy's id, so a copy this device did not
// store is treated like an edited one.
std::expected<bool, std::string> still_as_left(sqlite::Connection& connection, const records::Note& copy)
{
    auto recorded = TRY(local_store::get_sync_meta(connection, fingerprint_key(copy.id)));
    return recorded && *recorded == fingerprint(copy);
}

}  // namespace

std::string conflict_marker(std::string_view note_id) { return fmt::format("conflict-of:{}", note_id); }

// For example, "  Plan " at time 0 on a device named PC becomes "Plan (conflicted copy, PC,
// 1970-01-01)"; a title of white space alone starts with "Untitled" instead.
std::string conflict_copy_title(std::string_view title, std::int64_t now_ms)
{
    auto trimmed = text::trim_white_space(title);
    return fmt::format("{} (conflicted copy, {}, {})", trimmed.empty() ? std::string_view("Untitled") : trimmed,
                       device_name(), utc_date(now_ms));
}

// Pin and sharing are not taken from the source, so they keep the values of a newly constructed
// note.
records::Note make_conflict_copy(const records::Note& source, std::string id, std::int64_t now_ms)
{
    records::Note copy;
    copy.id = std::move(id);
    copy.title = conflict_copy_title(source.title, now_ms);
    copy.body = source.body;
    copy.createdAt = now_ms;
    copy.updatedAt = now_ms;
    copy.tags = source.tags;
    // The source may itself be a conflict copy and bring this tag along; the check keeps it from
    // appearing twice.
    if (!has_tag(copy, conflict_tag))
        copy.tags.emplace_back(conflict_tag);
    if (auto marker = conflict_marker(source.id); !has_tag(copy, marker))
        copy.tags.push_back(std::move(marker));
    copy.blocks = source.blocks;
    copy.schemaVersion = source.schemaVersion;
    copy.folderId = source.folderId;
    copy.color = source.color;
    copy.deletedAt = source.deletedAt;
    return copy;
}

// The tags stay as they are, and with them the marker by which find_untouched_copy finds this copy
// at the next conflict.
void refresh_conflict_copy(records::Note& copy, const records::Note& source, std::int64_t now_ms)
{
    copy.title = conflict_copy_title(source.title, now_ms);
    copy.body = source.body;
    copy.blocks = source.blocks;
    copy.schemaVersion = source.schemaVersion;
    copy.folderId = source.folderId;
    copy.color = source.color;
    copy.deletedAt = source.deletedAt;
    copy.updatedAt = now_ms;
}

namespace {

// A live copy of the source that still holds what this device last put
// there, read with the row version its refresh must find unchanged.
struct UntouchedCopy {
    records::Note note;
    local_store::ExpectedRow seen;
};

// Goes through the notes in load order and returns the first one that has the marker and still
// matches its digest. Edited copies are passed over, so several copies of one source can exist
// side by side.
std::expected<std::optional<UntouchedCopy>, std::string> find_untouched_copy(local_store::UserStore& store,
                                                                             std::string_view source_id)
{
    const auto marker = conflict_marker(source_id);
    auto notes = TRY(local_store::load_collection<NotePolicy>(store, notes_collection));
    for (const auto& listed : notes) {
        if (!has_tag(listed, marker))
            continue;
        // Read again after the version, so that the fingerprint is checked on
        // the content the guarded write will replace.
        auto seen = TRY(local_store::read_row_version(store, notes_collection, listed.id));
        auto current = TRY(local_store::get_object<NotePolicy>(store, notes_collection, listed.id));
        // The copy went away between the listing and this read, so there is nothing to refresh.
        if (!current)
            continue;
        auto& connection = store.connection();
        if (TRY(still_as_left(connection, *current)))
            return UntouchedCopy{std::move(*current), std::move(seen)};
    }
    return std::nullopt;
}

// Must be given the note exactly as it was stored: still_as_left digests the note read back from
// the store, and a difference in the JSON text would make an untouched copy look edited.
std::expected<void, std::string> remember(local_store::UserStore& store, const records::Note& copy)
{
    auto& connection = store.connection();
    return local_store::set_sync_meta(connection, fingerprint_key(copy.id), fingerprint(copy));
}

}  // namespace

std::expected<records::Note, std::string> write_conflict_copy(local_store::UserStore& store,
                                                              const records::Note& source, bool queue)
{
    // Read once, so that the stamps and the date in the title come from the same moment.
    const auto now = local_store::now_epoch_ms();
    const auto push = queue ? local_store::PushQueue::mark_dirty : local_store::PushQueue::leave_clean;
    if (auto existing = TRY(find_untouched_copy(store, source.id))) {
        refresh_conflict_copy(existing->note, source, now);
        auto text = TRY(NotePolicy::serialize(existing->note));
        auto written = TRY(local_store::put_object_text_if_unchanged(store, notes_collection, existing->note.id, text,
                                                                     std::nullopt, push, existing->seen));
        // The row version was read before the content was checked, so a save in between makes this
        // write fail instead of being overwritten.
        if (written.written) {
            TRY(remember(store, existing->note));
            return std::move(existing->note);
        }
        // Edited while it was being refreshed: that edit stays, and this
        // conflict gets a copy of its own.
    }
    auto copy = make_conflict_copy(source, local_store::new_operation_id(), now);
    TRY(local_store::put_object<NotePolicy>(store, notes_collection, copy.id, copy, push));
    // The digest follows the write: a copy stored without one merely counts as edited, and a later
    // conflict makes another copy.
    TRY(remember(store, copy));
    return copy;
}

std::expected<records::Note, std::string> store_conflict_copy(local_store::UserStore& store,
                                                              const records::Note& source)
{
    return write_conflict_copy(store, source, true);
}

}  // namespace notes_store
