// The folder item identity rule: the id built from folder, section and member,
// its check, and the repair that brings a stored or received item in line.
#include "records/conversions.hpp"
#include "records/folder.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace records {
namespace {

// One row of input parts and the id they should give. An absent id means the builder must refuse
// the parts.
struct BuildCase {
    std::string folder_id;
    std::string section;
    std::string item_id;
    std::optional<std::string> id;
};

TEST(FolderItemIdentityTest, BuildsTheIdOnlyFromPlainPartsAndAKnownSection)
{
    // The letter takes two bytes in UTF-8, so 59 of them make 118 bytes, which is what tells a
    // byte limit from a character limit.
    std::string folder_59_letters;
    for (int i = 0; i < 59; ++i)
        folder_59_letters += "\u00e9";
    // The colon separates the parts, so a part that contains one, or is empty, is refused.
    // Sections match by exact spelling and case. The whole id may have 128 bytes: "fi:" is 3 and
    // ":task:t" is 7, which leaves 118 for the folder, and 119 gives 129.
    const BuildCase cases[] = {
        {"f1", "task", "t1", "fi:f1:task:t1"},
        {"f1", "note", "n1", "fi:f1:note:n1"},
        {"f1", "expense", "e", "fi:f1:expense:e"},
        {"f1", "file", "x", "fi:f1:file:x"},
        {"f1", "date", "d", "fi:f1:date:d"},
        {"f1", "link", "l", "fi:f1:link:l"},
        {"f1", "financeEntry", "x", "fi:f1:financeEntry:x"},
        {"f1", "deck", "d1", "fi:f1:deck:d1"},  // the front end files decks too
        {" f 1/", "task", "t\u00e9", "fi: f 1/:task:t\u00e9"},  // nothing trimmed or escaped
        {"f1", "Task", "t1", std::nullopt},
        {"f1", "TASK", "t1", std::nullopt},
        {"f1", "tasks", "t1", std::nullopt},
        {"f1", "decks", "t1", std::nullopt},
        {"f1", "", "t1", std::nullopt},
        {"f1", " task", "t1", std::nullopt},
        {"", "task", "t1", std::nullopt},
        {"f1", "task", "", std::nullopt},
        {"a:b", "task", "t1", std::nullopt},
        {"f1", "task", "x:", std::nullopt},
        {std::string(118, 'f'), "task", "t", "fi:" + std::string(118, 'f') + ":task:t"},  // 128 bytes
        {std::string(119, 'f'), "task", "t", std::nullopt},  // 129 bytes
        {folder_59_letters, "task", "t", "fi:" + folder_59_letters + ":task:t"},  // 118 bytes in UTF-8
        {folder_59_letters + "\u00e9", "task", "t", std::nullopt},  // 120 bytes: counted in bytes
    };
    for (const auto& c : cases) {
        EXPECT_EQ(build_folder_item_id(c.folder_id, c.section, c.item_id), c.id)
            << c.folder_id << " / " << c.section << " / " << c.item_id;
        // Where no id can be built, "x" stands in for it, so the check sees an item whose id
        // cannot match its parts.
        const FolderItem filed{
            .id = c.id.value_or("x"), .folderId = c.folder_id, .section = c.section, .itemId = c.item_id};
        // The builder and the check must agree row by row: an item passes exactly when its parts
        // make an id.
        EXPECT_EQ(check_folder_item_id(filed).has_value(), c.id.has_value()) << c.folder_id;
    }
}

TEST(FolderItemIdentityTest, ParsingTheIdGivesBackThePartsThatBuiltIt)
{
    // Spaces, slashes, other punctuation and accented letters may all appear in a part, since only
    // the colon splits an id. The expected id is left empty because this test builds it.
    const BuildCase cases[] = {
        {"f1", "task", "t1", {}},
        {"project one", "deck", "d/1?#", {}},
        {"\u00e9t\u00e9", "financeEntry", " x ", {}},
    };
    for (const auto& c : cases) {
        const auto id = build_folder_item_id(c.folder_id, c.section, c.item_id);
        ASSERT_TRUE(id);
        // With only the id set, the empty fields cannot make an id, so the repair has to split the
        // given one and fill the three fields from it.
        const auto parsed = normalize_folder_item(FolderItem{.id = *id});
        EXPECT_EQ(parsed.id, *id);
        EXPECT_EQ(parsed.folderId, c.folder_id);
        EXPECT_EQ(parsed.section, c.section);
        EXPECT_EQ(parsed.itemId, c.item_id);
        EXPECT_TRUE(check_folder_item_id(parsed));
    }
}

// An item as it arrives and as it should be after the repair. Timestamps and owner are added to
// both by the test.
struct RepairCase {
    FolderItem item;
    FolderItem repaired;
};

TEST(FolderItemIdentityTest, RepairTakesTheFieldsFirstThenTheId)
{
    const FolderItem canonical{.id = "fi:f1:note:n1", .folderId = "f1", .section = "note", .itemId = "n1"};
    // In the second row both the fields and the id are valid but disagree, and the fields f1,
    // note, n1 win over the id of f2. In the fifth row the section "bad" makes no id, so even the
    // usable folderId f9 is overwritten from the id.
    const RepairCase cases[] = {
        // The fields make an id: it replaces whatever the item carried.
        {{.id = "abc", .folderId = "f1", .section = "note", .itemId = "n1"}, canonical},
        {{.id = "fi:f2:task:t2", .folderId = "f1", .section = "note", .itemId = "n1"}, canonical},
        {{.id = "", .folderId = "f1", .section = "note", .itemId = "n1"}, canonical},
        // The fields make none: all three come from the id.
        {{.id = "fi:f1:note:n1"}, canonical},
        {{.id = "fi:f1:note:n1", .folderId = "f9", .section = "bad", .itemId = "t1"}, canonical},
        // Neither makes one: unchanged.
        {{.id = "fi:f1:note:n1:x"}, {.id = "fi:f1:note:n1:x"}},
        {{.id = "fi::note:n1"}, {.id = "fi::note:n1"}},
        {{.id = "FI:f1:note:n1"}, {.id = "FI:f1:note:n1"}},
        {{.id = "fi:f1:notes:n1"}, {.id = "fi:f1:notes:n1"}},
        {{.id = "free", .folderId = "f1", .section = "Task", .itemId = "t"},
         {.id = "free", .folderId = "f1", .section = "Task", .itemId = "t"}},
    };
    for (const auto& c : cases) {
        auto item = c.item;
        // These values are set on both sides to show that the repair touches nothing beyond the id
        // and its three parts.
        item.createdAt = 3;
        item.updatedAt = 4;
        item.ownerId = "o";
        auto expected = c.repaired;
        expected.createdAt = 3;
        expected.updatedAt = 4;
        expected.ownerId = "o";
        const auto repaired = normalize_folder_item(item);
        EXPECT_EQ(repaired, expected) << c.item.id;
        // The canonical id is the only valid one among the expected results, so comparing with it
        // tells whether the check has to pass. Rows that stay unchanged must still be refused.
        EXPECT_EQ(check_folder_item_id(repaired).has_value(), expected.id == canonical.id) << c.item.id;
    }
}

TEST(FolderItemIdentityTest, TheCheckNamesTheRuleAndTheIdItGot)
{
    // The message has to end with the refused id exactly as received, including the extra part
    // after the last colon.
    const auto refused = check_folder_item_id(FolderItem{.id = "fi:f1:deck:n1:x"});
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.error().ends_with("; got fi:f1:deck:n1:x")) << refused.error();
    // An empty id leaves nothing after "got ", so the ending also covers the last word of the rule
    // that comes before it.
    const auto empty = check_folder_item_id(FolderItem{});
    ASSERT_FALSE(empty);
    EXPECT_TRUE(empty.error().ends_with("bytes; got ")) << empty.error();
}

TEST(FolderNormalizeTest, BlankDescriptionIconAndColourBecomeAbsent)
{
    // The icon is a no-break space, which counts as blank just like a space or tab. Name and
    // sections are blank too but must stay as they are.
    const auto folder = normalize_folder(Folder{.id = "f",
                                                .name = "  ",
                                                .description = " \t ",
                                                .icon = "\u00a0",
                                                .color = "",
                                                .sections = std::vector<std::string>{" "}});
    EXPECT_EQ(folder, (Folder{.id = "f", .name = "  ", .sections = std::vector<std::string>{" "}}));
    // Text that is not blank keeps its outer spaces: the repair drops whole values and does not
    // trim.
    const auto kept = normalize_folder(Folder{.id = "f", .name = "N", .description = " a b ", .icon = "\u2728"});
    EXPECT_EQ(kept.description, " a b ");
    EXPECT_EQ(kept.icon, "\u2728");
}

}  // namespace
}  // namespace records
