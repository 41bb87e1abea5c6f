#pragma once
// Conversions and filters over loaded record lists, written once and
// instantiated per record type: the tombstone filter, the one-time import's
// selection, records to JSON values and rows, the MCP tool entries, the
// normalisers applied to whole lists, and the index of notes by id.
//
// Every operation takes its input by value, keeps the order of what it keeps
// and moves records instead of copying them.
#include <concepts>
#include <cstdint>
#include <expected>
#include <ranges>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "records/category.hpp"
#include "records/conversation.hpp"
#include "records/folder.hpp"
#include "records/note.hpp"
#include "records/task.hpp"
#include "json/value.hpp"
#include "json/write.hpp"

namespace records {

// A record with the object id under which the store keeps it: (object id, payload).
template <class Payload>
using Row = std::pair<std::string, Payload>;

using JsonRow = Row<json::Value>;

// A deleted object as the store lists it: the object's id and when it was deleted.
template <class T>
concept TombstoneLike = requires(const T& tombstone)
{
    {
        tombstone.object_id
        } -> std::convertible_to<std::string_view>;
    {
        tombstone.updated_at
        } -> std::convertible_to<std::int64_t>;
};

// Drops the records that a delete made at or after their last save shadows.
// The first tombstone naming a record's id decides; on equal times the delete wins.
template <class Record, std::ranges::forward_range Tombstones>
    requires TombstoneLike<std::ranges::range_value_t<Tombstones>> std::vector<Record>
    drop_tombstoned(std::vector<Record> records, const Tombstones& tombstones)
    {
        if (std::ranges::empty(tombstones))
            return records;
        std::erase_if(records, [&](const Record& record) {
            for (const auto& tombstone : tombstones) {
                if (tombstone.object_id == record.id)
                    return tombstone.updated_at >= record.updatedAt;
            }
            return false;
        });
        return records;
    }

// How a one-time import settles a local record whose server copy carries the
// same `updatedAt`. A different stamp always decides by itself: the newer copy wins.
enum class TieRule {
    equal_keeps,  // the local record is uploaded
    equal_drops,  // the local record is left out
    messages_break_tie,  // the copy with more messages wins; a draw uploads the local one
};

// Whether the local copy outlives the server's copy of the same id.
// `server_has_more_messages` is asked only by messages_break_tie on equal stamps.
template <TieRule Tie, class MoreMessages>
bool local_copy_kept(std::int64_t local_updated_at, std::int64_t server_updated_at,
                     MoreMessages server_has_more_messages)
{
    if (local_updated_at != server_updated_at)
        return local_updated_at > server_updated_at;
    if constexpr (Tie == TieRule::equal_keeps) {
        return true;
    } else if constexpr (Tie == TieRule::equal_drops) {
        return false;
    } else {
        return !server_has_more_messages();
    }
}

template <TieRule Tie>
    requires(Tie != TieRule::messages_break_tie)
bool local_copy_kept(std::int64_t local_updated_at, std::int64_t server_updated_at)
{
    return local_copy_kept<Tie>(local_updated_at, server_updated_at, [] { return false; });
}

// An import rule for records that carry `updatedAt` and need no entry checks.
template <class Record, TieRule Tie>
struct StampImportRule {
    static bool passes_entry_checks(const Record&) { return true; }
    static bool keeps(const Record& local, const Record& server)
    {
        return local_copy_kept<Tie>(local.updatedAt, server.updatedAt);
    }
};

// What a one-time import uploads of each record type when the server already
// holds a record with the same id. Specialised per importable record type.
template <class Record>
struct ImportRule;

template <>
struct ImportRule<NoteFolder> : StampImportRule<NoteFolder, TieRule::equal_keeps> {
};

template <>
struct ImportRule<Category> : StampImportRule<Category, TieRule::equal_keeps> {
};

template <>
struct ImportRule<TaskOverlay> : StampImportRule<TaskOverlay, TieRule::equal_drops> {
};

template <>
struct ImportRule<Conversation> {
    static bool passes_entry_checks(const Conversation&) { return true; }
    static bool keeps(const Conversation& local, const Conversation& server)
    {
        return local_copy_kept<TieRule::messages_break_tie>(
            local.updatedAt, server.updatedAt, [&] { return server.messages.size() > local.messages.size(); });
    }
};

template <>
struct ImportRule<FolderItem> : StampImportRule<FolderItem, TieRule::equal_drops> {
    // A shared or badly named item is never uploaded, whatever the server holds.
    static bool passes_entry_checks(const FolderItem& item)
    {
        return !item.share && check_folder_item_id(item).has_value();
    }
};

// The id under which an import compares a record: the rule's `id` when it
// names one, else the record's own `id`.
template <class Rule, class Record>
std::string_view import_id(const Record& record)
{
    if constexpr (requires { Rule::id(record); }) {
        return Rule::id(record);
    } else {
        return record.id;
    }
}

// The local records that a one-time import may upload: those the server does
// not hold, or holds only in a form the record type's rule lets the local copy
// replace. The first server record with the same id decides.
template <class Record, class Rule = ImportRule<Record>>
std::vector<Record> filter_not_superseded(std::vector<Record> local, const std::vector<Record>& server)
{
    std::erase_if(local, [&](const Record& record) {
        if (!Rule::passes_entry_checks(record))
            return true;
        const auto id = import_id<Rule>(record);
        for (const auto& remote : server) {
            if (import_id<Rule>(remote) == id)
                return !Rule::keeps(record, remote);
        }
        return false;
    });
    return local;
}

// Each record as a JSON value through its writer; the first failure is the
// whole result.
template <class Record>
std::expected<std::vector<json::Value>, std::string> collect_json_values(std::vector<Record> records)
{
    std::vector<json::Value> values;
    values.reserve(records.size());
    for (auto& record : records)
        values.push_back(json::to_value(std::as_const(record)));
    return values;
}

template <class Record>
std::expected<std::vector<JsonRow>, std::string> collect_json_rows(std::vector<Row<Record>> rows)
{
    std::vector<JsonRow> converted;
    converted.reserve(rows.size());
    for (auto& row : rows) {
        converted.emplace_back(std::move(row.first), json::to_value(std::as_const(row.second)));
    }
    return converted;
}

// The note folders as the MCP tools list them: id, name and parentId when set.
std::vector<json::Value> collect_note_folder_tool_entries(std::vector<NoteFolder> folders);

// The categories as the MCP task tools list them: id, name and color.
std::vector<json::Value> collect_category_tool_entries(std::vector<Category> categories);

// Each record replaced by what `normalize` returns; count and order stay.
template <class Record, class Normalize>
std::vector<Record> collect_normalized(std::vector<Record> records, Normalize normalize)
{
    for (auto& record : records)
        record = normalize(std::move(record));
    return records;
}

// Trimmed of White_Space, blank entries dropped, ASCII letters lowered.
std::vector<std::string> collect_lowercased_entries(std::vector<std::string> entries);

// Keyed by id; of two records with one id the later wins.
template <class Record>
std::unordered_map<std::string, Record> index_by_id(std::vector<Record> records)
{
    std::unordered_map<std::string, Record> index;
    index.reserve(records.size());
    for (auto& record : records) {
        auto id = record.id;
        index.insert_or_assign(std::move(id), std::move(record));
    }
    return index;
}

inline std::unordered_map<std::string, Note> index_notes_by_id(std::vector<Note> notes)
{
    return index_by_id(std::move(notes));
}

// Lead minutes clamped to a day, largest first and unique; the escalation
// interval clamped the same way; a style other than "nudge" or "alarm" removed.
// Tasks and overlays share it, so both keep reminders in the same range.
TaskReminders normalize_task_reminders(TaskReminders reminders);

// The overlay with its reminders, when it has any, normalised as above.
TaskOverlay normalize_task_overlay(TaskOverlay overlay);

// Blank optional texts become absent; other texts stay exactly as they were.
Folder normalize_folder(Folder folder);
FolderDate normalize_folder_date(FolderDate date);
FolderLink normalize_folder_link(FolderLink link);
FolderExpense normalize_folder_expense(FolderExpense expense);

}  // namespace records
