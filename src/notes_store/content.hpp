#pragma once
// What counts as a note's content when two copies are compared, and when a
// note holds no text worth keeping.
#include "records/note.hpp"
#include "json/value.hpp"

namespace notes_store {

// Equal as the user sees them: title, body, blocks, tags, notebook, colour,
// pin and trash mark. Stamps, schema version and sharing are bookkeeping.
bool note_content_equal(const records::Note& a, const records::Note& b);

// Title and body both empty once white space is trimmed, whatever the blocks hold.
bool is_blank_note(const records::Note& note);

// JSON equality in which an integer never equals a floating-point number, so
// that a block holding 1 and one holding 1.0 count as different.
bool same_json(const json::Value& a, const json::Value& b);

}  // namespace notes_store
