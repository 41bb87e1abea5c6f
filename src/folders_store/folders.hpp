#pragma once
// Folders (the front end's projects) and the four collections that hang off
// them: the items that place a task, note, deck or other record in a folder's
// section, web links, dated entries and shared expenses. Each is a synced
// collection; their policies differ only in the record, its normaliser and,
// for items, the identity rule.
#include "local_store/meta.hpp"
#include "records/conversions.hpp"
#include "records/folder.hpp"
#include "sync_collection/collection.hpp"
#include "text/fixed_text.hpp"

#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace folders_store {

// What the five collections share. Equal stamps go the server's way
// everywhere: the merge keeps its copy, the import and the queueing of newer
// local records leave the local one alone. A legacy save lands locally, then
// goes out stamped one past the server's copy. Shared records are the owner's
// to upload.
template <class R>
struct FolderCollection : sync_collection::StampedCollection<R> {
    // "migration.folder_items.v1" and its like, from the collection's snake-case name.
    static constexpr auto migration_marker_text =
        text::fixed("migration.") + sync_collection::StampedCollection<R>::snake_text + text::fixed(".v1");
    static constexpr std::string_view migration_marker = migration_marker_text.view();

    static bool may_import(const R& record) { return !record.share; }
    static std::expected<void, std::string> migrate(local_store::UserStore& store)
    {
        return local_store::mark_migration_done(store, migration_marker);
    }
};

struct FoldersPolicy : FolderCollection<records::Folder> {
    static void normalize(records::Folder& folder) { folder = records::normalize_folder(std::move(folder)); }
};

// A folder item lives under the id its folder, section and member make, so
// that filing one thing twice in one section replaces the first filing.
struct FolderItemsPolicy : FolderCollection<records::FolderItem> {
    static void normalize(records::FolderItem& item) { item = records::normalize_folder_item(std::move(item)); }
    static constexpr bool stored_ids_normalize = true;
    static std::expected<void, std::string> check_save(const records::FolderItem& item)
    {
        return records::check_folder_item_id(item);
    }
    static bool may_import(const records::FolderItem& item) { return !item.share && check_save(item); }
    // An item no id can be made for never goes out.
    static bool push_obsolete(const records::FolderItem& item, const std::vector<records::FolderItem>&)
    {
        return !check_save(item);
    }
};

struct FolderLinksPolicy : FolderCollection<records::FolderLink> {
    static void normalize(records::FolderLink& link) { link = records::normalize_folder_link(std::move(link)); }
};

struct FolderDatesPolicy : FolderCollection<records::FolderDate> {
    static void normalize(records::FolderDate& date) { date = records::normalize_folder_date(std::move(date)); }
};

struct FolderExpensesPolicy : FolderCollection<records::FolderExpense> {
    static void normalize(records::FolderExpense& expense)
    {
        expense = records::normalize_folder_expense(std::move(expense));
    }
};

}  // namespace folders_store
