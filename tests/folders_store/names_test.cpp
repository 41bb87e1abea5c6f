// The names each folder collection takes from its record: store keys, queues
// and commands, as the store files and the front end know them.
#include "folders_store/folders.hpp"

#include <gtest/gtest.h>

#include <string_view>

namespace folders_store {
namespace {

// Filled by position both in names_of and in the expected values below, so a change to the field
// order must be made in all of them.
struct Names {
    std::string_view collection, push_queue, migration_marker, import_marker, list, save, remove, key;
};

// Reads the constants at type level, without making a policy object; a policy lacking one of them
// does not compile.
template <class P>
Names names_of()
{
    return {P::collection,   P::push_queue,   P::migration_marker, P::import_marker,
            P::list_command, P::save_command, P::delete_command,   P::record_key};
}

// Compares field by field, so a failure shows which name differs.
void expect_names(const Names& got, const Names& want)
{
    EXPECT_EQ(got.collection, want.collection);
    EXPECT_EQ(got.push_queue, want.push_queue);
    EXPECT_EQ(got.migration_marker, want.migration_marker);
    EXPECT_EQ(got.import_marker, want.import_marker);
    EXPECT_EQ(got.list, want.list);
    EXPECT_EQ(got.save, want.save);
    EXPECT_EQ(got.remove, want.remove);
    EXPECT_EQ(got.key, want.key);
}

// The expected names are written out in full instead of being derived from one another, since a
// shared rule could hide a changed spelling. Stores already on disk hold the queue and marker
// names, so a renamed one would no longer be found there.
TEST(FolderCollectionNamesTest, QueuesAndMarkersUseTheStoreWordAndCommandsTheSingular)
{
    expect_names(names_of<FoldersPolicy>(),
                 {"folders", "folders_pending_push", "migration.folders.v1", "backend_import.folders.workspace.v1",
                  "folders_list", "folder_save", "folder_delete", "folder"});
    // Three spellings meet here: "folderItems" for the collection, "folder_items" in queues,
    // markers and the list command, and "folder_item" for save and delete. The record key is
    // shorter still, just "item".
    expect_names(names_of<FolderItemsPolicy>(),
                 {"folderItems", "folder_items_pending_push", "migration.folder_items.v1",
                  "backend_import.folder_items.workspace.v1", "folder_items_list", "folder_item_save",
                  "folder_item_delete", "item"});
    expect_names(names_of<FolderLinksPolicy>(),
                 {"folderLinks", "folder_links_pending_push", "migration.folder_links.v1",
                  "backend_import.folder_links.workspace.v1", "folder_links_list", "folder_link_save",
                  "folder_link_delete", "link"});
    expect_names(names_of<FolderDatesPolicy>(),
                 {"folderDates", "folder_dates_pending_push", "migration.folder_dates.v1",
                  "backend_import.folder_dates.workspace.v1", "folder_dates_list", "folder_date_save",
                  "folder_date_delete", "date"});
    expect_names(names_of<FolderExpensesPolicy>(),
                 {"folderExpenses", "folder_expenses_pending_push", "migration.folder_expenses.v1",
                  "backend_import.folder_expenses.workspace.v1", "folder_expenses_list", "folder_expense_save",
                  "folder_expense_delete", "expense"});
}

}  // namespace
}  // namespace folders_store
