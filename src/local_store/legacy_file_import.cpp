/*
 * Copies an old data file into the store at most once per marker, and remembers damaged files so
 * that they are neither reported nor parsed again needlessly. The cheap checks come first: the
 * marker, then the stamp, then the content. Only a successful parse leads to the copy, and only a
 * finished copy, or a file with nothing to copy, sets the marker. Damage ends the call
 * successfully with the marker unset, so a later call can try again.
 */
#include "local_store/legacy_file_import.hpp"

#include "local_store/digest.hpp"
#include "local_store/meta.hpp"
#include "result/try.hpp"
#include "text/utf8.hpp"
#include "text/white_space.hpp"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include <fmt/format.h>

namespace local_store {
namespace {

// Binary mode keeps the bytes as they are on disk, without line-end translation on Windows.
std::expected<std::string, std::string> read_file(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::unexpected(fmt::format("cannot open {}", path.string()));
    std::string text(std::istreambuf_iterator<char>(in), {});
    if (in.bad())
        return std::unexpected(fmt::format("cannot read {}", path.string()));
    return text;
}

// One warning per damaged content; the file itself is never touched.
std::expected<void, std::string> report_damaged_once(UserStore& store, const LegacyFile& file, std::string_view text,
                                                     std::string_view reason)
{
    auto& connection = store.connection();
    // The digest is recorded only after the warning is printed. If recording fails, the warning is
    // repeated later rather than lost.
    const auto digest = text_digest(text);
    auto reported = TRY(get_sync_meta(connection, file.damaged_key));
    if (reported && *reported == digest)
        return {};
    std::fprintf(stderr, "Warning: %s was left as it is and not imported: %s: %s\n", std::string(file.name).c_str(),
                 std::string(file.parse_error).c_str(), std::string(reason).c_str());
    return set_sync_meta(connection, file.damaged_key, digest);
}

// The size and modification time of the file: a damaged file whose stamp is
// unchanged since it was reported is not read and parsed again.
std::optional<std::string> file_stamp(const std::filesystem::path& path)
{
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    if (error)
        return std::nullopt;
    const auto modified = std::filesystem::last_write_time(path, error);
    if (error)
        return std::nullopt;
    return fmt::format("{}:{}", size, modified.time_since_epoch().count());
}

std::string stamp_key(const LegacyFile& file) { return fmt::format("{}.stamp", file.damaged_key); }

}  // namespace

std::expected<void, std::string>
import_legacy_text_once(UserStore& store, const LegacyFile& file,
                        const std::function<std::expected<void, std::string>(std::string_view)>& parse,
                        const std::function<std::expected<void, std::string>()>& copy)
{
    if (TRY(has_sync_meta_key(store, file.marker)))
        return {};
    // Two first calls at once would copy the file twice.
    const auto serialised = store.lock_sync(file.marker);
    // Another caller may have finished the copy while this one waited for the lock, so the marker
    // is read again.
    if (TRY(has_sync_meta_key(store, file.marker)))
        return {};
    std::error_code error;
    std::filesystem::create_directories(store.context().data_folder, error);
    if (error)
        return std::unexpected(error.message());
    const auto path = store.context().data_folder / file.name;
    if (std::filesystem::exists(path, error)) {
        // Taken before the content is read: if the file changes in between, the older stamp is
        // recorded and the next call reads the file again.
        const auto stamp = file_stamp(path);
        // The test for a stamp comes first because a missing stamp would equal a missing stored
        // value and pass for unchanged damage.
        if (stamp && TRY(get_sync_meta(store.connection(), stamp_key(file))) == stamp)
            return {};  // damaged, and unchanged since
        auto damaged = [&](std::string_view text, std::string_view reason) -> std::expected<void, std::string> {
            TRY(report_damaged_once(store, file, text, reason));
            if (stamp)
                TRY(set_sync_meta(store.connection(), stamp_key(file), *stamp));
            return {};
        };
        // A file that cannot be read is damaged like one that cannot be parsed.
        auto read = std::filesystem::is_regular_file(path, error) ? read_file(path)
                                                                  : std::unexpected(std::string("not a file"));
        // There is no content to digest here, so the error text stands in for it, and the same
        // failure is reported once.
        if (!read)
            return damaged(read.error(), read.error());
        const std::string& text = *read;
        if (!text::is_valid_utf8(text))
            return damaged(text, "stream did not contain valid UTF-8");
        if (!text::is_blank(text)) {
            if (auto parsed = parse(text); !parsed)
                return damaged(text, parsed.error());
            // A failing copy is returned as an error, not treated as damage. The marker stays
            // unset, so the next call starts over and `copy` may run again.
            TRY(copy());
        }
    }
    // Also reached when the file is missing or blank; a file put there afterwards is not imported.
    return set_sync_meta_flag(store, file.marker);
}

}  // namespace local_store
