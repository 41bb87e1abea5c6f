/*
 * Spells out in full the queue, marker, command and key strings expected for each record type, so
 * a change in how CollectionNames derives them cannot shift both sides of a comparison. NamesOf
 * turns a record type and an import version into a names type, and expect_names compares its
 * static members with one Expected row. The decks are compared member by member instead, because
 * their import marker is left out.
 */
#include <gtest/gtest.h>

#include <string_view>

#include "records/collections.hpp"
#include "sync_collection/names.hpp"

namespace {

using sync_collection::CollectionNames;

struct Expected {
    std::string_view push_queue;
    std::string_view import_marker;
    std::string_view list;
    std::string_view save;
    std::string_view remove;
    std::string_view key;
};

// Names is passed as a type and no object of it is made. The EXPECT macros let the comparison go
// on after a mismatch, so one run shows all names that differ.
template <class Names>
void expect_names(const Expected& expected)
{
    EXPECT_EQ(Names::push_queue, expected.push_queue);
    EXPECT_EQ(Names::import_marker, expected.import_marker);
    EXPECT_EQ(Names::list_command, expected.list);
    EXPECT_EQ(Names::save_command, expected.save);
    EXPECT_EQ(Names::delete_command, expected.remove);
    EXPECT_EQ(Names::record_key, expected.key);
}

// The version shows up in the import marker alone: 1 gives a marker ending in ".workspace.v1", 2
// one ending in ".workspace.v2".
template <class Record, int ImportVersion = 1>
using NamesOf = CollectionNames<records::collection_name<Record>, ImportVersion>;

// The store keys and commands of the collections, as their peers and the front
// end know them.
TEST(CollectionNames, FollowFromTheCollectionName)
{
    expect_names<NamesOf<records::Task, 2>>(
        {"tasks_pending_push", "backend_import.tasks.workspace.v2", "tasks_list", "task_save", "task_delete", "task"});
    // The record key can be shorter than the name in the commands: "task_overlay_save" goes with
    // the key "overlay".
    expect_names<NamesOf<records::TaskOverlay>>({"task_overlays_pending_push",
                                                 "backend_import.task_overlays.workspace.v1", "task_overlays_list",
                                                 "task_overlay_save", "task_overlay_delete", "overlay"});
    // The singular is more than the plural without its "s": "categories" gives "category_save".
    expect_names<NamesOf<records::Category>>({"categories_pending_push", "backend_import.categories.workspace.v1",
                                              "categories_list", "category_save", "category_delete", "category"});
    expect_names<NamesOf<records::Zone>>(
        {"zones_pending_push", "backend_import.zones.workspace.v1", "zones_list", "zone_save", "zone_delete", "zone"});
    expect_names<NamesOf<records::Note, 2>>(
        {"notes_pending_push", "backend_import.notes.workspace.v2", "notes_list", "note_save", "note_delete", "note"});
    expect_names<NamesOf<records::NoteFolder>>({"note_folders_pending_push", "backend_import.note_folders.workspace.v1",
                                                "note_folders_list", "note_folder_save", "note_folder_delete",
                                                "folder"});
    expect_names<NamesOf<records::FolderItem>>({"folder_items_pending_push", "backend_import.folder_items.workspace.v1",
                                                "folder_items_list", "folder_item_save", "folder_item_delete", "item"});
    expect_names<NamesOf<records::FolderExpense>>(
        {"folder_expenses_pending_push", "backend_import.folder_expenses.workspace.v1", "folder_expenses_list",
         "folder_expense_save", "folder_expense_delete", "expense"});
}

// Flashcard decks keep their camel-case name in the import marker, so their
// policy names that marker itself; the rest follows the pattern.
TEST(CollectionNames, CamelCaseNamesAreSnakeCasedForQueuesAndCommands)
{
    using Decks = NamesOf<records::Deck>;
    EXPECT_EQ(Decks::push_queue, "flashcard_decks_pending_push");
    EXPECT_EQ(Decks::list_command, "flashcard_decks_list");
    EXPECT_EQ(Decks::save_command, "flashcard_deck_save");
    EXPECT_EQ(Decks::record_key, "deck");
}

}  // namespace
