#pragma once
// What the note tools share about a note as a JSON object (the `Note`
// record's JSON form): writing the create and update arguments into it, the
// markdown body rule, the list filter, the summary with its preview, the
// share-role check and the lookup by id. Pure functions.
#include "mcp_server/arguments.hpp"
#include "json/value.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mcp_server {

ArgResult apply_note_args(json::Value& note, const json::Value& arguments);

// One markdown block (a new id) holding the body; `body` and `schemaVersion` 1 set too.
void set_markdown_body(json::Value& note, std::string body);

struct NoteListFilter {
    bool include_trashed = false;
    std::optional<std::string> query;
    std::optional<std::string> folder_id;
    std::optional<std::string> tag;  // trimmed and lower-cased
};

Read<NoteListFilter> read_note_list_filter(const json::Value& arguments);
bool note_matches_list_filter(const NoteListFilter& filter, const json::Value& note);

json::Value note_summary(const json::Value& note);
bool note_is_editable(const json::Value& note);
Read<const json::Value*> find_note_by_id(const std::vector<json::Value>& notes, std::string_view id);

// Whitespace runs collapsed to one space; at most 200 characters, then "…".
std::string note_preview(std::string_view body);

}  // namespace mcp_server
