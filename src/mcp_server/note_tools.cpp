/*
 * Works on notes held as JSON objects: it writes tool arguments into a note, decides which notes a
 * list call returns, shortens a note to a summary and finds one by id. Arguments pass through
 * typed readers whose errors go straight back to the caller. The filter is read once from the
 * arguments and then applied to each note, so its tag is normalised up front. Nothing here loads
 * or saves a note; that is left to the caller.
 */
#include "mcp_server/note_tools.hpp"

#include "local_store/random.hpp"
#include "mcp_server/record_fields.hpp"
#include "mcp_server/text_match.hpp"
#include "result/try.hpp"
#include "text/utf8.hpp"
#include "text/white_space.hpp"

#include <fmt/format.h>

namespace mcp_server {
namespace {

constexpr std::size_t preview_characters = 200;

// A `deletedAt` of null counts the same as a missing one: the note is not in the trash.
bool is_trashed(const json::Value& note)
{
    auto deleted = note.find("deletedAt");
    return deleted != note.end() && !deleted->is_null();
}

}  // namespace

void set_markdown_body(json::Value& note, std::string body)
{
    // The block takes its copy of the text here, before `body` is moved into the note below;
    // swapping the two would leave the block empty.
    json::Value block = {{"id", local_store::new_operation_id()}, {"type", "markdown"}, {"props", {{"text", body}}}};
    note["blocks"] = json::Value::array({std::move(block)});
    note["body"] = std::move(body);
    note["schemaVersion"] = 1;
}

// Arguments that are absent leave their fields alone. Fields are written one after another, so an
// error in a later argument returns with earlier ones already changed: the caller must then
// discard the note, not save it.
ArgResult apply_note_args(json::Value& note, const json::Value& arguments)
{
    if (auto title = TRY(optional_string_arg(arguments, "title"))) {
        auto text = trimmed(*title);
        if (text.empty())
            return std::unexpected(std::string("`title` must not be empty"));
        note["title"] = std::move(text);
    }
    if (auto body = TRY(optional_string_arg(arguments, "body")))
        set_markdown_body(note, std::move(*body));
    if (auto tags = TRY(tags_arg(arguments)))
        note["tags"] = std::move(*tags);
    if (auto pinned = TRY(optional_bool_arg(arguments, "pinned")))
        note["pinned"] = *pinned;
    // These fields have three outcomes: a clear removes the member, a set overwrites it, and
    // anything else leaves it as it is.
    for (std::string_view key : {"folderId", "color"}) {
        auto update = TRY(clearable_string_arg(arguments, key));
        if (std::holds_alternative<Clear>(update))
            note.erase(std::string(key));
        else if (auto* set = std::get_if<Set<std::string>>(&update))
            note[std::string(key)] = set->value;
    }
    return {};
}

Read<NoteListFilter> read_note_list_filter(const json::Value& arguments)
{
    NoteListFilter filter;
    filter.query = TRY(optional_string_arg(arguments, "query"));
    filter.folder_id = TRY(optional_string_arg(arguments, "folderId"));
    if (auto tag = TRY(optional_string_arg(arguments, "tag")))
        filter.tag = unicode_lower(trimmed(*tag));
    filter.include_trashed = TRY(optional_bool_arg(arguments, "includeTrashed")).value_or(false);
    return filter;
}

bool note_matches_list_filter(const NoteListFilter& filter, const json::Value& note)
{
    if (!filter.include_trashed && is_trashed(note))
        return false;
    if (!matches_query(note, filter.query, "body"))
        return false;
    // The wanted id is wrapped in an optional so that a note without a folder compares as unequal
    // and drops out.
    if (filter.folder_id && text_member(note, "folderId") != std::optional<std::string_view>(*filter.folder_id))
        return false;
    return has_tag(note, filter.tag);
}

// Counts code points, not bytes; a byte that does not decode is kept and counts as one.
std::string note_preview(std::string_view body)
{
    std::string collapsed;
    bool pending_space = false;
    std::size_t characters = 0;
    for (std::size_t offset = 0; offset < body.size();) {
        auto point = text::decode_utf8_at(body, offset);
        std::size_t length = point ? point->length : 1;
        if (point && text::is_white_space(point->value)) {
            // A white-space run is only remembered here and written once more text follows.
            // Leading and trailing runs thus vanish: "  a \n b " becomes "a b".
            pending_space = !collapsed.empty();
            offset += length;
            continue;
        }
        if (pending_space) {
            // Reached only when more text follows, so a body of exactly 200 characters plus
            // trailing blanks gets no ellipsis.
            if (characters == preview_characters)
                return collapsed + "\u2026";
            collapsed.push_back(' ');
            ++characters;
            pending_space = false;
        }
        // Tested again because the space just written may have been the 200th character.
        if (characters == preview_characters)
            return collapsed + "\u2026";
        collapsed.append(body.substr(offset, length));
        ++characters;
        offset += length;
    }
    return collapsed;
}

json::Value note_summary(const json::Value& note)
{
    json::Value summary = json::Value::object();
    // `id` and `title` are present in every summary, as null when the note lacks them; the other
    // members copied below are left out instead.
    for (std::string_view key : {"id", "title"}) {
        auto found = note.find(key);
        summary[std::string(key)] = found == note.end() ? json::Value(nullptr) : *found;
    }
    summary["preview"] = note_preview(text_member(note, "body").value_or(""));
    for (std::string_view key : {"folderId", "color", "createdAt", "updatedAt"})
        if (auto found = note.find(key); found != note.end())
            summary[std::string(key)] = *found;
    if (auto tags = note.find("tags"); tags != note.end() && tags->is_array() && !tags->empty())
        summary["tags"] = *tags;
    if (auto pinned = note.find("pinned"); pinned != note.end() && *pinned == true)
        summary["pinned"] = true;
    if (is_trashed(note))
        summary["trashed"] = true;
    return summary;
}

bool note_is_editable(const json::Value& note) { return share_allows_editing(note); }

// The pointer refers into `notes` and holds only while that vector lives unchanged. With duplicate
// ids the first note wins.
Read<const json::Value*> find_note_by_id(const std::vector<json::Value>& notes, std::string_view id)
{
    for (const auto& note : notes)
        if (text_member(note, "id") == std::optional<std::string_view>(id))
            return &note;
    return std::unexpected(fmt::format("no note with id {}. Use notes_list to find the right id.", id));
}

}  // namespace mcp_server
