#pragma once
// The file changes held for the user's approval, for the life of the process:
// never stored, never expiring. Approving plans a held change again against the
// file as it is then; declining only records the decision.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "agent_files/audit.hpp"
#include "agent_files/operations.hpp"
#include "local_store/context.hpp"
#include "local_store/database.hpp"

namespace agent_files {

struct PendingFileChange {
    // The user signed in when the change was asked for: it is carried out only
    // while that user is, in that user's granted folder, never in one that
    // another user granted under the same alias since.
    local_store::UserId owner;
    std::string stream_id;
    std::string folder;  // the alias as the request named it, resolved again on approval
    std::string path;  // as the request wrote it
    std::string command;  // the plan's command text the user was shown
    FileChangeRequest request;
    std::int64_t at = 0;  // when the change was held
    FileOperation operation = FileOperation::file_write;
};

class PendingFileChanges {
public:
    // Holding one more when this many wait drops them all: the map never grows
    // without bound while nobody answers.
    static constexpr std::size_t most_held = 64;

    void hold(const std::string& approval_id, PendingFileChange change);
    // Taking it out is what settles it: a second approve or decline finds nothing.
    std::optional<PendingFileChange> take(std::string_view approval_id);
    // Every change of user drops what the last one was asked.
    void clear();

private:
    std::mutex mutex_;
    std::map<std::string, PendingFileChange, std::less<>> held_;
};

// The canonical path of the folder granted under `alias`, or none when it is not
// (or no longer) a folder the file tools may use.
std::optional<std::filesystem::path> resolve_agent_files_root(const local_store::StoreContext& context,
                                                              std::string_view alias);

// The user approved the held change: it is planned again and carried out. The
// text of the change made, or why it could not be; audited either way. The
// user-changed failure, with nothing done, once its owner is no longer signed in.
std::expected<std::string, std::string> approve_file_change(const local_store::StoreContext& context,
                                                            const PendingFileChange& change);

// The user declined the held change: audited, nothing else.
void decline_file_change(const local_store::StoreContext& context, const PendingFileChange& change);

}  // namespace agent_files
