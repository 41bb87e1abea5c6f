#pragma once
// The file tools' operations inside a granted folder: read a file as numbered
// text, plan the creation of a new file or an edit of an existing one, and carry
// out a planned change. Every path goes through the jail first. Each answers
// with its result or with one message meant for the assistant; they keep no
// state, and a change planned now may be carried out later, after approval,
// when it is planned again against the file as it is then.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace agent_files {

// Larger files are neither read nor edited.
inline constexpr std::uintmax_t most_file_bytes = 8 * 1024 * 1024;

// A change, ready to be carried out.
struct FileChangePlan {
    std::filesystem::path target;
    std::string shown_path;
    std::string content;  // the file's whole new content
    std::string command;  // "create notes.txt (1 line, 5 bytes)": shown for approval and audited
    std::string output;  // what the assistant is told once the change is made
    bool replaces_existing = false;
};

// What a change held for approval carries, to be planned again when approved.
struct WriteRequest {
    std::string content;
};
struct EditRequest {
    std::string old_text;
    std::string new_text;
    bool replace_all = false;
};
using FileChangeRequest = std::variant<WriteRequest, EditRequest>;

// A result, or the message that says why there is none.
template <class T>
using Answer = std::expected<T, std::string>;

// `path` below `granted` with forward slashes; the granted folder itself is "".
std::string display_agent_path(const std::filesystem::path& granted, const std::filesystem::path& path);

// The bytes of `file`, a resolved path below `granted`, as UTF-8 with invalid
// sequences replaced.
Answer<std::string> read_file_text(const std::filesystem::path& granted, const std::filesystem::path& file,
                                   std::string_view shown_path);

// Lines `offset` on, at most `limit` of them, numbered.
Answer<std::string> read_agent_file(const std::filesystem::path& granted, std::string_view path,
                                    std::optional<std::uint32_t> offset, std::optional<std::uint32_t> limit);

// A new file only: nothing may exist at the path yet.
Answer<FileChangePlan> plan_file_write(const std::filesystem::path& granted, std::string_view path,
                                       std::string content);

// `old_text` must occur exactly once unless `replace_all`; it is matched in the
// file's own line endings.
Answer<FileChangePlan> plan_file_edit(const std::filesystem::path& granted, std::string_view path,
                                      std::string_view old_text, std::string_view new_text, bool replace_all);

// The plan for a held request, against the file as it is now.
Answer<FileChangePlan> plan_file_change(const std::filesystem::path& granted, std::string_view path,
                                        const FileChangeRequest& request);

// Sets the previous version of a replaced file aside first; creates the folders
// a new file needs. Answers the plan's output text.
Answer<std::string> apply_file_change(const std::filesystem::path& granted, const FileChangePlan& plan);

}  // namespace agent_files
