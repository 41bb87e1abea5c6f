/*
 * Turns a collection's name into the code that parses and rewrites its records. A table maps each
 * name to a plain function pointer, one instance of `read_record` per record type plus
 * `read_finance`, so callers need only the name and the text. The three public functions all draw
 * on that one table and so agree on which collections exist.
 */
#include "server/workspace/collections.hpp"

#include <map>
#include <vector>

#include "records/collections.hpp"
#include "records/finance.hpp"
#include "json/read.hpp"
#include "json/write.hpp"

namespace server_workspace {
namespace {

using Reader = std::expected<Canonical, std::string> (*)(std::string_view, std::optional<std::int64_t>);

// Each field is tested at compile time, so one template serves records with all, some or none of
// them.
template <class Record>
void strip_share_fields(Record& record)
{
    if constexpr (requires { record.ownerId; })
        record.ownerId.reset();
    if constexpr (requires { record.share; })
        record.share.reset();
    if constexpr (requires { record.sharedWith; })
        record.sharedWith.reset();
}

// Fields are stripped and the stamp is set before the record is written, so the stored text and
// the returned `updated_at` agree.
template <records::SyncedRecord Record>
std::expected<Canonical, std::string> read_record(std::string_view text, std::optional<std::int64_t> updated_at)
{
    auto record = json::read_text<Record>(text);
    if (!record)
        return std::unexpected(record.error());
    strip_share_fields(*record);
    if (updated_at)
        record->updatedAt = *updated_at;
    return Canonical{json::write_text(*record), record->id, record->updatedAt};
}

// The stamp is ignored and zero returned, even when the caller passes one.
std::expected<Canonical, std::string> read_finance(std::string_view text, std::optional<std::int64_t>)
{
    auto document = json::read_text<records::FinanceData>(text);
    if (!document)
        return std::unexpected(document.error());
    return Canonical{json::write_text(*document), std::string(finance_object_id), 0};
}

// The keys are views, so the names must outlive the table. Two types sharing a name would not
// fail: the later one replaces the earlier.
template <records::SyncedRecord... Records>
std::map<std::string_view, Reader> readers_of()
{
    std::map<std::string_view, Reader> readers{{finance_collection, &read_finance}};
    ((readers[records::collection_name<Records>] = &read_record<Records>), ...);
    return readers;
}

// Built once, on first use. A record type left off this list is refused as an unknown collection.
const std::map<std::string_view, Reader>& readers()
{
    static const auto table =
        readers_of<records::Task, records::TaskOverlay, records::Category, records::Zone, records::Note,
                   records::NoteFolder, records::NoteFile, records::Folder, records::FolderDate, records::FolderItem,
                   records::FolderLink, records::FolderExpense, records::Habit, records::Deck, records::Card,
                   records::FlashcardFolder, records::Notification, records::Automation, records::AutomationRun,
                   records::Conversation>();
    return table;
}

}  // namespace

bool is_collection(std::string_view name) { return readers().contains(name); }

std::expected<Canonical, std::string> canonical_record(std::string_view collection, std::string_view text,
                                                       std::optional<std::int64_t> updated_at)
{
    auto reader = readers().find(collection);
    if (reader == readers().end())
        return std::unexpected("unknown collection");
    return reader->second(text, updated_at);
}

// The names come in the map's sorted order.
const std::vector<std::string_view>& collection_names()
{
    static const auto names = [] {
        std::vector<std::string_view> all;
        for (const auto& [name, reader] : readers())
            all.push_back(name);
        return all;
    }();
    return names;
}

}  // namespace server_workspace
