// The sharing tail is declared once and spliced into every shareable record;
// its keys keep their places in each record's declaration.
#include "record_test_support.hpp"
#include "records/folder.hpp"
#include "records/note.hpp"
#include "records/task.hpp"

namespace records {
namespace {

using namespace records::testing;

// Checks that ownerId, share and sharedWith sit next to each other, in that order, from a given
// zero-based place in a record's key table, and that null, absent and array input are handled
// alike for them. The first test runs this template for each shareable record with its own start
// place; a failure prints the record's expected-type text, which tells the instantiations apart.
template <class T>
void expect_share_tail_at(std::size_t owner_position)
{
    EXPECT_EQ(json::match_field<T>("ownerId"), owner_position) << json::expecting<T>();
    EXPECT_EQ(json::match_field<T>("share"), owner_position + 1) << json::expecting<T>();
    EXPECT_EQ(json::match_field<T>("sharedWith"), owner_position + 2) << json::expecting<T>();
}

TEST(ShareTailTest, StandsAtItsPlaceInEveryRecord)
{
    // Place 12 is the thirteenth of a note's fifteen fields. Adding a field before the tail shifts
    // this number and also the array form of the record.
    expect_share_tail_at<Note>(12);
    expect_share_tail_at<Task>(16);
    expect_share_tail_at<Folder>(8);
    expect_share_tail_at<FolderDate>(6);
    expect_share_tail_at<FolderItem>(6);
    expect_share_tail_at<FolderLink>(5);
    expect_share_tail_at<FolderExpense>(9);
    // The task's tail fills places 16 to 18, so the next field must follow at 19.
    EXPECT_EQ(json::match_field<Task>("priority"), 19u);
}

TEST(ShareTailTest, NullReadsAsNoneAndAbsentIsLeftOut)
{
    const auto link =
        read_ok<FolderLink>(R"({"id": "l", "ownerId": null, "share": null, "sharedWith": {"b": 1, "a": 2}})");
    EXPECT_EQ(link.ownerId, std::nullopt);
    EXPECT_EQ(link.share, std::nullopt);
    EXPECT_EQ(json::write_text(link), R"({"id":"l","url":"","createdAt":0,"updatedAt":0,"sharedWith":{"a":2,"b":1}})");
    // Five elements come before the tail, so "o" at index 5 is the owner and the list at index 6
    // is the share. The array may end there, leaving sharedWith empty.
    const auto from_array = json::read_text<FolderLink>(R"(["l", "u", null, 1, 2, "o", [true]])");
    ASSERT_TRUE(from_array) << from_array.error();
    EXPECT_EQ(from_array->ownerId, "o");
    EXPECT_EQ(from_array->share, json::Value::parse("[true]"));
    EXPECT_EQ(json::read_text<FolderLink>(R"({"id": "l", "ownerId": 3})").error(),
              "invalid type: integer `3`, expected a string at line 1 column 24");
}

}  // namespace
}  // namespace records
