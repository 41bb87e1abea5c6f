#pragma once
// Conflict copies: when the server holds other content for a note, its version
// keeps the note's id and the local edit lives on as a separate note tagged
// "conflict" and "conflict-of:<source id>".
//
// A later conflict of the same note refreshes the copy in place only while the
// copy still holds exactly what the previous conflict put there (this device
// keeps a fingerprint of it); a copy the user has edited since, or one that
// came from another device, is left alone and a new copy is made, so that no
// text typed into a copy is lost.
#include "local_store/user_store.hpp"
#include "records/note.hpp"

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace notes_store {

inline constexpr std::string_view conflict_tag = "conflict";

// "conflict-of:<note id>".
std::string conflict_marker(std::string_view note_id);

// "<trimmed title or Untitled> (conflicted copy, <device>, <UTC date>)".
std::string conflict_copy_title(std::string_view title, std::int64_t now_ms);

// A new copy of `source` with the given id, stamped `now_ms`; nothing is stored.
records::Note make_conflict_copy(const records::Note& source, std::string id, std::int64_t now_ms);

// Brings an existing copy up to the source's content, keeping its id, creation
// time, tags, pin and sharing.
void refresh_conflict_copy(records::Note& copy, const records::Note& source, std::int64_t now_ms);

// Stores the copy of `source`: its untouched live copy refreshed, or a new
// one; `queue` marks it for the sync v2 push. Returns the stored copy.
std::expected<records::Note, std::string> write_conflict_copy(local_store::UserStore& store,
                                                              const records::Note& source, bool queue);

// The sync v2 form: stored and queued for the push.
std::expected<records::Note, std::string> store_conflict_copy(local_store::UserStore& store,
                                                              const records::Note& source);

}  // namespace notes_store
