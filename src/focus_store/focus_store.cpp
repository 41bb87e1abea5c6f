#include "focus_store/focus_store.hpp"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>

#include <fmt/format.h>

#include "focus_guard/settings.hpp"
#include "local_store/collection_loader.hpp"
#include "local_store/declared_record_policy.hpp"
#include "local_store/guarded_write.hpp"
#include "local_store/meta.hpp"
#include "local_store/object_reader.hpp"
#include "local_store/object_writer.hpp"
#include "result/try.hpp"
#include "text/utf8.hpp"
#include "text/white_space.hpp"
#include "json/read.hpp"
#include "json/write.hpp"

namespace focus_store {
namespace {

using Status = std::expected<void, std::string>;
using SettingsPolicy = local_store::DeclaredRecordPolicy<records::FocusGuardSettings>;
using HistoryPolicy = local_store::DeclaredRecordPolicy<records::FocusHistoryEntry>;

// Written as a clean copy with no outbox row, over the row read just before:
// nothing queues it for a push.
template <class Record>
Status put_device_local(local_store::UserStore& store, std::string_view collection, std::string_view id,
                        const Record& record)
{
    auto seen = TRY(local_store::read_row_version(store, collection, id));
    auto applied = TRY(local_store::store_pulled_object(store, collection, id, json::to_value(record), 0, seen));
    if (!applied.written)
        return std::unexpected(fmt::format("{} {} changed while it was being written", collection, id));
    return {};
}

std::expected<std::optional<std::string>, std::string> read_file_if_present(const std::filesystem::path& path)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    std::string content;
    if (in)
        content.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (!in || in.bad())
        return std::unexpected(fmt::format("{} could not be read", path.string()));
    if (!text::is_valid_utf8(content))
        return std::unexpected(fmt::format("{} is not UTF-8 text", path.string()));
    return content;
}

std::expected<records::FocusGuardSettings, std::string> read_legacy_settings(const std::string& content)
{
    if (text::is_blank(content))
        return records::FocusGuardSettings{};
    auto settings = json::read_text<records::FocusGuardSettings>(content);
    if (!settings)
        return std::unexpected("parse focus guard settings: " + settings.error());
    return *settings;
}

std::vector<records::FocusHistoryEntry> read_legacy_history(std::string_view content)
{
    std::vector<records::FocusHistoryEntry> entries;
    while (!content.empty()) {
        std::size_t end = content.find('\n');
        std::string_view line = content.substr(0, end);
        content = end == content.npos ? std::string_view() : content.substr(end + 1);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        if (text::is_blank(line))
            continue;
        if (auto entry = json::read_text<records::FocusHistoryEntry>(line))
            entries.push_back(std::move(*entry));
    }
    return entries;
}

void sort_newest_first(std::vector<records::FocusHistoryEntry>& entries)
{
    std::ranges::stable_sort(entries, std::greater<>(), &records::FocusHistoryEntry::occurredAt);
}

// None when there is no file.
std::expected<std::optional<records::FocusGuardSettings>, std::string>
read_legacy_settings_file(const std::filesystem::path& path)
{
    auto content = TRY(read_file_if_present(path));
    if (!content)
        return std::nullopt;
    return TRY(read_legacy_settings(*content));
}

Status import_legacy_settings(local_store::UserStore& store, const FocusFiles& files)
{
    auto path = files.data_folder / legacy_settings_file;
    auto settings = read_legacy_settings_file(path);
    if (!settings) {
        // An old file the program can no longer read must not stop it from starting.
        files.warn(fmt::format("warning: the old focus settings in {} were not taken over, the defaults apply: {}",
                               path.string(), settings.error()));
        return {};
    }
    if (*settings) {
        TRY(put_device_local(store, settings_collection, guard_settings_id,
                             focus_guard::clamp_focus_guard_settings(**settings)));
    }
    return {};
}

Status import_legacy_history(local_store::UserStore& store, const FocusFiles& files)
{
    auto path = files.data_folder / legacy_history_file;
    auto content = read_file_if_present(path);
    if (!content) {
        files.warn(
            fmt::format("warning: the old focus history in {} was not taken over: {}", path.string(), content.error()));
        return {};
    }
    if (!*content)
        return {};
    auto entries = read_legacy_history(**content);
    sort_newest_first(entries);
    for (const auto& entry : entries)
        TRY(put_device_local(store, history_collection, history_entry_id(entry), entry));
    return {};
}

}  // namespace

FocusFiles program_focus_files(std::filesystem::path data_folder)
{
    return {std::move(data_folder),
            [](std::string_view line) { std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data()); }};
}

std::string history_entry_id(const records::FocusHistoryEntry& entry)
{
    return fmt::format("{}:{}:{}", entry.sessionStartedAt, entry.occurredAt, entry.nudgeCount);
}

Status migrate_focus_json(local_store::UserStore& store, const FocusFiles& files)
{
    if (TRY(local_store::has_sync_meta_key(store, migration_marker)))
        return {};
    TRY(import_legacy_settings(store, files));
    TRY(import_legacy_history(store, files));
    return local_store::set_sync_meta_flag(store, migration_marker);
}

std::expected<records::FocusGuardSettings, std::string> load_focus_guard_settings(local_store::UserStore& store,
                                                                                  const FocusFiles& files)
{
    TRY(migrate_focus_json(store, files));
    auto stored = TRY(local_store::get_object<SettingsPolicy>(store, settings_collection, guard_settings_id));
    return focus_guard::clamp_focus_guard_settings(stored.value_or(records::FocusGuardSettings{}));
}

Status save_focus_guard_settings(local_store::UserStore& store, const FocusFiles& files,
                                 const records::FocusGuardSettings& settings)
{
    TRY(migrate_focus_json(store, files));
    return put_device_local(store, settings_collection, guard_settings_id,
                            focus_guard::clamp_focus_guard_settings(settings));
}

Status append_focus_history(local_store::UserStore& store, const FocusFiles& files,
                            const records::FocusHistoryEntry& entry)
{
    TRY(migrate_focus_json(store, files));
    return put_device_local(store, history_collection, history_entry_id(entry), entry);
}

std::expected<std::vector<records::FocusHistoryEntry>, std::string>
list_focus_history(local_store::UserStore& store, const FocusFiles& files, std::size_t limit)
{
    TRY(migrate_focus_json(store, files));
    auto entries = TRY(local_store::load_collection<HistoryPolicy>(store, history_collection));
    sort_newest_first(entries);
    if (entries.size() > limit)
        entries.resize(limit);
    return entries;
}

}  // namespace focus_store
