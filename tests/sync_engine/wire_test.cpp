/*
 * Feeds JSON reply bodies to read_reply and checks which become typed records and which are
 * refused. Write acks take nearly any subset of their keys, delete acks need their seq, and a
 * changes page needs all its own keys. A fault in the page itself refuses the whole reply, while a
 * well-formed entry that cannot be read as a change is only left out and counted in skipped.
 * Records may arrive as objects or as arrays in field order. The last test checks the page size
 * chosen per collection.
 */
#include "sync_engine/wire.hpp"

#include <gtest/gtest.h>

namespace {

using sync_engine::ChangesPage;
using sync_engine::DeleteAck;
using sync_engine::read_reply;
using sync_engine::WriteAck;

TEST(WriteAckReader, ReadsEveryKeyAsOptional)
{
    auto empty = read_reply<WriteAck>("{}");
    ASSERT_TRUE(empty);
    EXPECT_FALSE(empty->seq);
    EXPECT_FALSE(empty->stale);
    EXPECT_FALSE(empty->object);
    EXPECT_FALSE(empty->deleted);

    // For seq and object a null means the same as a missing key. This does not hold for every
    // field: a null stale is refused in the next test.
    auto nulls = read_reply<WriteAck>(R"({"seq":null,"object":null})");
    ASSERT_TRUE(nulls);
    EXPECT_FALSE(nulls->seq);
    EXPECT_FALSE(nulls->object);

    // The unknown key x is ignored, nested value included, and a negative seq is accepted.
    auto full =
        read_reply<WriteAck>(R"({"seq":-3,"stale":true,"object":{"b":1,"a":[1]},"deleted":false,"x":{"y":[]}})");
    ASSERT_TRUE(full);
    EXPECT_EQ(full->seq, -3);
    EXPECT_TRUE(full->stale);
    EXPECT_EQ(full->object, (json::Value{{"a", {1}}, {"b", 1}}));

    // An array fills the fields by position: seq, stale, object, deleted. Three elements are
    // enough, since deleted may be absent, but a fifth has no field to go to and is refused below.
    auto array = read_reply<WriteAck>(R"([12, false, {"id":"x"}])");
    ASSERT_TRUE(array);
    EXPECT_EQ(array->seq, 12);
    EXPECT_EQ(array->object, (json::Value{{"id", "x"}}));
}

TEST(WireRecords, RefuseWhatIsNotExactlyTheRecord)
{
    // Numbers must be written as integers, so 5.0 and 1e3 fail although their values are whole.
    // 9223372036854775808 is one more than a signed 64-bit integer holds. A repeated key, text
    // after the value, an empty body and a leading byte order mark are refused as well.
    const char* write_acks[] = {
        R"({"seq":5.0})",
        R"({"seq":1e3})",
        R"({"seq":"5"})",
        R"({"seq":9223372036854775808})",
        R"({"seq":1,"seq":2})",
        R"({"stale":null})",
        R"({"deleted":"yes"})",
        R"({} {})",
        "",
        "[]x",
        R"([1,false,null,false,5])",
        "\xEF\xBB\xBF{}",
    };
    for (const char* body : write_acks) {
        auto ack = read_reply<WriteAck>(body);
        ASSERT_FALSE(ack) << body;
        EXPECT_EQ(ack.error(), "error decoding response body");
    }
    // Whitespace after the value is the one thing that may follow it.
    EXPECT_TRUE(read_reply<WriteAck>("{\"seq\":1}\n  \r\n"));
    // A key given twice inside the server's copy is the copy's own business.
    EXPECT_TRUE(read_reply<WriteAck>(R"({"object":{"a":1,"a":2}})"));

    // Here seq is required, unlike in WriteAck, so an empty object is no acknowledgement.
    EXPECT_FALSE(read_reply<DeleteAck>("{}"));
    EXPECT_FALSE(read_reply<DeleteAck>(""));
    EXPECT_EQ(read_reply<DeleteAck>(R"({"seq":7,"extra":[1]})")->seq, 7);
    EXPECT_EQ(read_reply<DeleteAck>("[8]")->seq, 8);
}

TEST(ChangesPageReader, RequiresEveryPageAndEntryKey)
{
    // The third entry is positional and stops after deleted, so data may be left out; the second
    // gives it as null. Both count as read.
    auto page = read_reply<ChangesPage>(
        R"({"changes":[{"objectId":"a","seq":4,"deleted":false,"data":{"id":"a"}},)"
        R"({"objectId":"b","seq":5,"deleted":true,"data":null},["c",6,false]],"nextCursor":6,"more":true})");
    ASSERT_TRUE(page);
    ASSERT_EQ(page->changes.size(), 3u);
    EXPECT_EQ(page->changes[0].data, (json::Value{{"id", "a"}}));
    EXPECT_FALSE(page->changes[1].data);
    EXPECT_TRUE(page->changes[1].deleted);
    EXPECT_EQ(page->changes[2].objectId, "c");
    EXPECT_EQ(page->nextCursor, 6);
    EXPECT_TRUE(page->more);

    // In order: more is missing, changes is not a list, the JSON itself is broken by a trailing
    // comma, and the cursor is not an integer. The third is refused whole rather than skipped,
    // because nothing after a syntax error can be read.
    const char* refused[] = {
        R"({"changes":[],"nextCursor":1})",
        R"({"changes":{},"nextCursor":1,"more":false})",
        R"({"changes":[{"objectId":"a",}],"nextCursor":1,"more":false})",
        R"({"changes":[],"nextCursor":1.5,"more":false})",
    };
    for (const char* body : refused)
        EXPECT_FALSE(read_reply<ChangesPage>(body)) << body;
}

// A change nested as deep as a record may be, or one that is not a change at
// all, is passed over and counted; the two beside it arrive.
TEST(ChangesPageReader, AChangeThatCannotBeReadIsPassedOverAndCounted)
{
    // nested(2) gives [[]], so the argument is the number of array levels.
    auto nested = [](int levels) { return std::string(levels, '[') + std::string(levels, ']'); };
    auto entry = [](const std::string& id, const std::string& data) {
        return R"({"objectId":")" + id + R"(","seq":1,"deleted":false,"data":{"id":")" + id + R"(","x":)" + data + "}}";
    };
    struct Case {
        std::string middle;
        // How many of the three entries arrive: 3 when the middle one is readable, otherwise 2.
        std::size_t read;
    };
    const std::vector<Case> cases = {
        {entry("deep", nested(124)), 3},  // the record at 125 levels, 128 from the page
        {entry("deeper", nested(127)), 2},  // 128 levels: beyond the limit even on its own
        {R"({"objectId":"a","seq":1})", 2}, {R"({"objectId":"a","seq":1,"deleted":false,"seq":2})", 2}, {"7", 2},
    };
    for (const auto& c : cases) {
        auto page = read_reply<ChangesPage>(R"({"changes":[)" + entry("one", "1") + "," + c.middle + "," +
                                            entry("two", "2") + R"(],"nextCursor":9,"more":false})");
        ASSERT_TRUE(page) << c.middle.substr(0, 40);
        ASSERT_EQ(page->changes.size(), c.read) << c.middle.substr(0, 40);
        // Readable and skipped entries add up to the three sent, so a loss is never silent.
        EXPECT_EQ(page->changes.skipped, 3 - c.read);
        EXPECT_EQ(page->changes.front().objectId, "one");
        EXPECT_EQ(page->changes.back().objectId, "two");
        EXPECT_EQ(page->nextCursor, 9);
    }
}

TEST(ChangePageSize, IsSmallerForNotesOnly)
{
    // The name is compared exactly: a capital letter already gives the general size.
    EXPECT_EQ(sync_engine::change_page_size("notes"), 20);
    EXPECT_EQ(sync_engine::change_page_size("Notes"), 200);
    EXPECT_EQ(sync_engine::change_page_size("note_folders"), 200);
}

}  // namespace
