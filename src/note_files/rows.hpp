#pragma once
// The server's attachment rows of a note (collection noteFiles): one row per
// note and attachment its blocks reference, kept only on the server.
// Reconciling never fails: problems go to standard error, one line each.
#include "backend_auth/run_session.hpp"
#include "local_store/user_store.hpp"
#include "json/value.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace note_files {

inline constexpr std::string_view note_files_collection = "noteFiles";
inline constexpr std::string_view attachment_link_prefix = "zintra-attachment://";

// Not empty, and only ASCII letters, digits, "-", "." and "_".
bool is_plain_id(std::string_view id);

// "nf:<note id>:<attachment id>".
std::string note_file_row_id(std::string_view note_id, std::string_view attachment_id);

// Appends the attachment ids that the value references (link `src` values and
// `attachmentId` members of objects at any depth), in walk order.
void collect_attachment_ids(const json::Value& value, std::vector<std::string>& ids);

// Makes the server's rows of the note match the attachment ids: missing rows
// are created and rows of attachments no longer referenced are deleted.
void sync_note_file_rows(backend_auth::Session& session, const std::string& note_id,
                         const std::vector<std::string>& attachment_ids);

// The same with the attachment ids of the stored note's blocks.
void sync_stored_note_file_rows(local_store::UserStore& store, backend_auth::Session& session,
                                const std::string& note_id);

}  // namespace note_files
