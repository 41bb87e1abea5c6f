/*
 * Covers the steps between stored records and what is sent, listed or indexed: dropping deleted
 * records, holding back uploads the server has superseded, checking folder item ids, normalising
 * fields and turning records into JSON. Deletion and upload both compare `updatedAt` stamps, but
 * ties are settled differently, so the cases sit right on the equal stamp and one step to either
 * side. Where an id occurs twice, the first match decides for tombstones and server records, while
 * the last one wins in the note index.
 */
#include "records/conversions.hpp"

#include <gtest/gtest.h>

#include "records/text.hpp"

namespace records {
namespace {

// The shape in which the store lists a collection's deleted objects.
struct Tombstone {
    // `drop_tombstoned` accepts this test-only type, so it works with any list whose elements have
    // this shape.
    std::string object_id;
    std::int64_t updated_at = 0;
};

TEST(DropTombstonedTest, ADeleteAtOrAfterTheLastSaveHidesTheRecord)
{
    struct Case {
        const char* name;
        std::vector<Tombstone> tombstones;
        std::int64_t updated_at;
        bool kept;
    };
    // A record stays only if its stamp is greater than that of the first tombstone with its id.
    // With tombstones at 1000 and 3000 and a save at 2000, 2000 > 1000 keeps the record and the
    // 3000 is not consulted.
    const Case cases[] = {
        {"equal times: the delete wins", {{"t1", 2000}}, 2000, false},
        {"saved after the delete", {{"t1", 2000}}, 2001, true},
        {"deleted after the save", {{"t1", 2000}}, 1999, false},
        {"no tombstone for the id", {{"t2", 9000}}, 1, true},
        {"ids compare case-sensitively", {{"T1", 9000}}, 1, true},
        {"the first tombstone decides", {{"t1", 1000}, {"t1", 3000}}, 2000, true},
        {"the first tombstone decides, dropping", {{"t1", 3000}, {"t1", 1000}}, 2000, false},
    };
    for (const auto& c : cases) {
        // The record `other` matches no tombstone, so it must survive each case and remain last.
        std::vector<Category> categories{{.id = "t1", .updatedAt = c.updated_at}, {.id = "other", .updatedAt = 5}};
        const auto kept = drop_tombstoned(std::move(categories), c.tombstones);
        // The size is asserted first because `back()` on an empty vector is undefined behaviour.
        ASSERT_EQ(kept.size(), c.kept ? 2u : 1u) << c.name;
        EXPECT_EQ(kept.back().id, "other") << c.name;
    }
}

TEST(DropTombstonedTest, AnEmptyTombstoneListKeepsEverythingInOrder)
{
    // Ids out of order and a negative stamp show that nothing is sorted or filtered by value.
    std::vector<TaskOverlay> overlays{{.id = "b", .updatedAt = 1}, {.id = "a", .updatedAt = -5}};
    const auto kept = drop_tombstoned(std::move(overlays), std::vector<Tombstone>{});
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].id, "b");
    EXPECT_EQ(kept[1].id, "a");
}

// Runs the filter on a single local record and reports whether it came through, so the tests below
// read as yes or no.
template <class Record>
bool uploaded(Record local, std::vector<Record> server)
{
    return filter_not_superseded(std::vector<Record>{std::move(local)}, server).size() == 1;
}

// Only the number of messages matters to the tie rule, so they are left default-constructed.
Conversation conversation(std::int64_t updated_at, std::size_t messages)
{
    Conversation c{.id = "c1", .updatedAt = updated_at};
    c.messages.resize(messages);
    return c;
}

// Folder, section and item are fixed, so `fi:f1:task:t1` is the only id that agrees with the
// fields. Passing another id makes a badly named item.
FolderItem item(std::string id, std::int64_t updated_at)
{
    return FolderItem{
        .id = std::move(id), .folderId = "f1", .section = "task", .itemId = "t1", .updatedAt = updated_at};
}

// Against a server stamp of 5, a note folder goes up at 5 but not at 4, while an overlay or folder
// item needs 6.
TEST(FilterNotSupersededTest, EachRecordTypeSettlesTiesItsOwnWay)
{
    // Equal stamps: note folders and categories upload, overlays and folder items do not.
    EXPECT_TRUE(uploaded(NoteFolder{.id = "n", .updatedAt = 5}, {{.id = "n", .updatedAt = 5}}));
    EXPECT_FALSE(uploaded(NoteFolder{.id = "n", .updatedAt = 4}, {{.id = "n", .updatedAt = 5}}));
    EXPECT_TRUE(uploaded(Category{.id = "c", .updatedAt = 5}, {{.id = "c", .updatedAt = 5}}));
    EXPECT_FALSE(uploaded(TaskOverlay{.id = "o", .updatedAt = 5}, {{.id = "o", .updatedAt = 5}}));
    EXPECT_TRUE(uploaded(TaskOverlay{.id = "o", .updatedAt = 6}, {{.id = "o", .updatedAt = 5}}));
    EXPECT_FALSE(uploaded(item("fi:f1:task:t1", 5), {item("fi:f1:task:t1", 5)}));
    EXPECT_TRUE(uploaded(item("fi:f1:task:t1", 6), {item("fi:f1:task:t1", 5)}));

    // Conversations with equal stamps upload unless the server holds more messages.
    EXPECT_TRUE(uploaded(conversation(5, 2), {conversation(5, 2)}));
    EXPECT_TRUE(uploaded(conversation(5, 2), {conversation(5, 1)}));
    EXPECT_FALSE(uploaded(conversation(5, 2), {conversation(5, 3)}));
    // The message count is looked at only when stamps are equal: a newer local copy goes up even
    // with 0 messages against 3.
    EXPECT_TRUE(uploaded(conversation(6, 0), {conversation(5, 3)}));

    // The first server record with the id decides; an empty server list uploads all.
    EXPECT_TRUE(
        uploaded(Category{.id = "c", .updatedAt = 5}, {{.id = "c", .updatedAt = 1}, {.id = "c", .updatedAt = 9}}));
    EXPECT_TRUE(uploaded(Category{.id = "c", .updatedAt = 5}, {}));
}

TEST(FilterNotSupersededTest, SharedOrBadlyNamedFolderItemsAreNeverUploaded)
{
    auto shared = item("fi:f1:task:t1", 9);
    // An empty object is enough to mark the item as shared; what counts is that `share` is
    // present.
    shared.share = json::Value::object();
    EXPECT_FALSE(uploaded(shared, {}));
    EXPECT_FALSE(uploaded(item("free-form", 9), {}));
    // The id agrees with the fields here, so the refusal comes from `notes`, which is not among
    // the allowed sections.
    EXPECT_FALSE(
        uploaded(FolderItem{.id = "fi:f1:notes:t1", .folderId = "f1", .section = "notes", .itemId = "t1"}, {}));
    // The same stamp with a canonical id and no share does upload, which shows that the refusals
    // above come from those two rules.
    EXPECT_TRUE(uploaded(item("fi:f1:task:t1", 9), {}));
}

TEST(FolderItemIdTest, TheCanonicalIdRule)
{
    EXPECT_EQ(build_folder_item_id("f", "financeEntry", "x"), "fi:f:financeEntry:x");
    EXPECT_FALSE(build_folder_item_id("", "task", "x"));
    EXPECT_FALSE(build_folder_item_id("f:", "task", "x"));
    EXPECT_FALSE(build_folder_item_id("f", "task", "x:y"));
    EXPECT_FALSE(build_folder_item_id("f", "Task", "x"));
    // The limit covers the whole id: `fi:` is 3 bytes, the folder 120, then `:task:x` adds 7,
    // making 130 against a limit of 128.
    EXPECT_FALSE(build_folder_item_id(std::string(120, 'a'), "task", "x"));
    const auto error = check_folder_item_id(FolderItem{.id = "bad", .folderId = "f", .section = "task", .itemId = "x"});
    ASSERT_FALSE(error);
    EXPECT_EQ(error.error(),
              "folder item id must be fi:{folderId}:{section}:{itemId} with colon-free segments, section "
              "task|note|expense|file|date|link|financeEntry|deck, \u2264128 bytes; got bad");
}

TEST(ToolEntriesTest, CarryOnlyTheNamedMembers)
{
    // `color` and `createdAt` are dropped, and `parentId` appears only for the folder that has
    // one.
    const auto folders = collect_note_folder_tool_entries(
        {{.id = "a", .name = "A", .color = "red", .createdAt = 1}, {.id = "b", .name = "B", .parentId = "a"}});
    EXPECT_EQ(folders[0], (json::Value{{"id", "a"}, {"name", "A"}}));
    EXPECT_EQ(folders[1], (json::Value{{"id", "b"}, {"name", "B"}, {"parentId", "a"}}));
    EXPECT_EQ(folders[1].dump(), R"({"id":"b","name":"B","parentId":"a"})");

    const auto categories = collect_category_tool_entries({{.id = "c", .name = "N", .color = "#fff", .icon = "i"}});
    EXPECT_EQ(categories[0].dump(), R"({"color":"#fff","id":"c","name":"N"})");
}

TEST(LowercasedEntriesTest, TrimsDropsBlanksAndLowersAscii)
{
    // Trimming covers the ideographic space U+3000 as well as ASCII blanks. Lowering is ASCII
    // only, so in the last entry the B changes and the U+00C4 stays a capital.
    const auto entries = collect_lowercased_entries({" Foo.EXE ", "", "  ", "\t \u3000", "\u00c4B"});
    EXPECT_EQ(entries, (std::vector<std::string>{"foo.exe", "\u00c4b"}));
}

TEST(NormalizeTest, TaskOverlayReminders)
{
    // Lead times are clamped to 0..1440, stripped of duplicates and sorted downwards: -5 becomes
    // 0, 2000 becomes 1440, and the second 30 disappears. The style `Nudge` is dropped, while the
    // lower-case `alarm` further down is kept.
    TaskOverlay overlay{.id = "o",
                        .reminders = TaskReminders{.leadMinutes = std::vector<std::int64_t>{30, -5, 30, 2000, 15},
                                                   .escalateEveryMinutes = 5000,
                                                   .style = "Nudge"}};
    overlay = normalize_task_overlay(std::move(overlay));
    EXPECT_EQ(*overlay.reminders->leadMinutes, (std::vector<std::int64_t>{1440, 30, 15, 0}));
    EXPECT_EQ(overlay.reminders->escalateEveryMinutes, 1440);
    EXPECT_FALSE(overlay.reminders->style);

    overlay.reminders =
        TaskReminders{.leadMinutes = std::vector<std::int64_t>{}, .escalateEveryMinutes = -1, .style = "alarm"};
    overlay = normalize_task_overlay(std::move(overlay));
    // An empty list stays present and empty; it is not turned into an absent one.
    EXPECT_TRUE(overlay.reminders->leadMinutes->empty());
    EXPECT_EQ(overlay.reminders->escalateEveryMinutes, 0);
    EXPECT_EQ(overlay.reminders->style, "alarm");

    EXPECT_FALSE(normalize_task_overlay(TaskOverlay{.id = "x"}).reminders);
}

TEST(NormalizeTest, BlankOptionalTextsBecomeAbsentOthersStayUntrimmed)
{
    // Blank text becomes absent, but text with content keeps its outer spaces, so ` ann ` comes
    // back unchanged.
    const auto expenses =
        collect_normalized(std::vector<FolderExpense>{{.id = "e1", .paidBy = "   ", .kind = ""},
                                                      {.id = "e2", .paidBy = " ann ", .kind = "income"}},
                           normalize_folder_expense);
    EXPECT_FALSE(expenses[0].paidBy);
    EXPECT_FALSE(expenses[0].kind);
    EXPECT_EQ(expenses[1].paidBy, " ann ");
    EXPECT_EQ(expenses[1].kind, "income");

    EXPECT_FALSE(normalize_folder_link(FolderLink{.id = "l", .title = "   "}).title);
    EXPECT_EQ(normalize_folder_link(FolderLink{.id = "l", .title = " x "}).title, " x ");
    // A lone no-break space, U+00A0, also counts as blank.
    EXPECT_FALSE(normalize_folder_date(FolderDate{.id = "d", .end = "\u00a0"}).end);
}

TEST(IndexNotesTest, TheLaterNoteOfAnIdWins)
{
    // Three notes with two distinct ids give two entries, and the later `n1` replaces the earlier
    // one.
    const auto index = index_notes_by_id({{.id = "n1", .title = "old"}, {.id = "n2"}, {.id = "n1", .title = "new"}});
    ASSERT_EQ(index.size(), 2u);
    EXPECT_EQ(index.at("n1").title, "new");
}

TEST(CollectJsonTest, RowsKeepTheirIdsAndValuesTheirSortedKeys)
{
    // No rows is a success holding an empty list, not an error.
    EXPECT_TRUE(collect_json_rows(std::vector<Row<Note>>{})->empty());

    const auto rows = collect_json_rows(std::vector<Row<Note>>{
        {"n1", Note{.id = "n1", .title = "T", .createdAt = 1, .updatedAt = 2, .folderId = "f", .pinned = true}}});
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->size(), 1u);
    EXPECT_EQ((*rows)[0].first, "n1");
    EXPECT_EQ(
        (*rows)[0].second.dump(),
        R"({"body":"","createdAt":1,"folderId":"f","id":"n1","pinned":true,"tags":[],"title":"T","updatedAt":2})");

    const auto values =
        collect_json_values(std::vector<Task>{{.id = "t", .title = "x", .createdAt = 1, .updatedAt = 1}});
    ASSERT_TRUE(values);
    EXPECT_FALSE((*values)[0].contains("categoryId"));
    EXPECT_EQ((*values)[0]["status"], "todo");
}

}  // namespace
}  // namespace records
