/*
 * Checks reading and writing of folders and of the entries filed in them: dates, items, links and
 * expenses. A folder needs its id, name and both timestamps, while an entry needs just its id and
 * takes defaults for the rest. Unset optional members are left out of the written text, whereas
 * plain strings and numbers are written even when empty or zero. The members share and sharedWith
 * take different kinds of JSON value, so the round trips use numbers, strings and an object for
 * them.
 */
#include "records/folder.hpp"

#include "record_test_support.hpp"

namespace records {
namespace {

using namespace records::testing;

TEST(FolderRecordTest, ArrayFormMustReachUpdatedAt)
{
    // The length in the message is the position of the first missing required field, not the size
    // of the input. For ["f", "N"] the four optional fields after name are passed over and reading
    // stops at createdAt, so it says 6 and not 2. With seven elements it stops at updatedAt and
    // says 7.
    expect_errors<Folder>({
        {R"(["f", "N"])", "invalid length 6, expected struct Folder with 11 elements"},
        {R"(["f", "N", null, null, null, null, 1])", "invalid length 7, expected struct Folder with 11 elements"},
        {R"({"id": "f", "name": "N", "createdAt": 1})", "missing field `updatedAt`"},
    });
    // Eight elements are enough because the three fields after updatedAt are optional. The empty
    // sections list must stay present and not become unset.
    EXPECT_EQ(read_ok<Folder>(R"(["f", "N", null, null, null, [], 1, 2])"),
              (Folder{.id = "f", .name = "N", .sections = std::vector<std::string>{}, .createdAt = 1, .updatedAt = 2}));
}

TEST(FolderRecordTest, WriterRulesAndRoundTrip)
{
    // The same folder is written twice: first with its optionals unset, then with an icon and an
    // empty list, which shows that a set but empty sections is written as [].
    Folder folder{.id = "f", .name = "N", .createdAt = 1, .updatedAt = 2};
    EXPECT_EQ(json::write_text(folder), R"({"id":"f","name":"N","createdAt":1,"updatedAt":2})");
    folder.icon = "i";
    folder.sections = std::vector<std::string>{};
    EXPECT_EQ(json::write_text(folder),
              R"({"id":"f","name":"N","icon":"i","sections":[],"createdAt":1,"updatedAt":2})");
    expect_round_trip(Folder{.id = "f",
                             .name = "N",
                             .description = "d",
                             .icon = "i",
                             .color = "c",
                             .sections = std::vector<std::string>{"a"},
                             .createdAt = 1,
                             .updatedAt = 2,
                             .ownerId = "o",
                             .share = 5,
                             .sharedWith = "s"});
}

TEST(FolderEntryRecordTest, OneElementArraysReadWithDefaults)
{
    EXPECT_EQ(read_ok<FolderDate>(R"(["d"])"), FolderDate{.id = "d"});
    // The key sectionId is unknown and skipped, so section stays empty and does not pick up its
    // value.
    EXPECT_EQ(read_ok<FolderItem>(R"({"id": "i", "sectionId": "x"})"), FolderItem{.id = "i"});
    // A link title is optional and takes null, whereas the title of a FolderDate further down is a
    // plain string and refuses it.
    EXPECT_EQ(read_ok<FolderLink>(R"({"id": "l", "title": null})"), FolderLink{.id = "l"});
    EXPECT_EQ(read_ok<FolderExpense>(R"(["e"])"), FolderExpense{.id = "e"});
    // Null for share has to read as unset, not as a stored JSON null, or an item with "share":
    // null would differ from one without the key.
    EXPECT_EQ(read_ok<FolderItem>(R"({"id": "i", "share": null})").share, std::nullopt);
    EXPECT_EQ(read_error<FolderDate>(R"({"id": "d", "title": null})"), "invalid type: null, expected a string");
    EXPECT_EQ(read_error<FolderItem>(R"({"id": "i", "createdAt": 17.5})"),
              "invalid type: floating point `17.5`, expected i64");
    // An amount may be absent, as the one-element array above shows, but null is not a number and
    // is refused.
    EXPECT_EQ(read_error<FolderExpense>(R"({"id": "e", "amount": null})"), "invalid type: null, expected f64");
    EXPECT_EQ(read_error<FolderLink>("[]"), "invalid length 0, expected struct FolderLink with 8 elements");
    EXPECT_EQ(read_error<FolderExpense>("[]"), "invalid length 0, expected struct FolderExpense with 12 elements");
}

TEST(FolderEntryRecordTest, WritersAndRoundTrips)
{
    // The unset end is left out, while the empty title and start are written because they are
    // plain strings.
    EXPECT_EQ(json::write_text(FolderDate{.id = "d", .createdAt = 1, .updatedAt = 2}),
              R"({"id":"d","title":"","start":"","createdAt":1,"updatedAt":2})");
    EXPECT_EQ(json::write_text(FolderItem{.id = "i"}),
              R"({"id":"i","folderId":"","section":"","itemId":"","createdAt":0,"updatedAt":0})");
    // The keys come out in alphabetical order here because the text is dumped from a JSON value,
    // while write_text keeps the order of the members.
    EXPECT_EQ(
        json::to_value(FolderLink{.id = "l", .url = "u", .title = "t", .ownerId = "o", .share = 1, .sharedWith = 2})
            .dump(),
        R"({"createdAt":0,"id":"l","ownerId":"o","share":1,"sharedWith":2,"title":"t","updatedAt":0,"url":"u"})");
    // A whole amount is written with a decimal part, so 10 becomes 10.0.
    EXPECT_EQ(json::write_text(FolderExpense{.id = "e", .amount = 10}),
              R"({"id":"e","title":"","amount":10.0,"date":"","createdAt":0,"updatedAt":0})");
    // An empty object in share is a value of its own and must come back as one, not as unset.
    expect_round_trip(FolderDate{.id = "d",
                                 .title = "t",
                                 .start = "s",
                                 .end = "e",
                                 .createdAt = 1,
                                 .updatedAt = 2,
                                 .ownerId = "o",
                                 .share = json::Value::object(),
                                 .sharedWith = "x"});
    expect_round_trip(FolderItem{.id = "i",
                                 .folderId = "f",
                                 .section = "task",
                                 .itemId = "t",
                                 .createdAt = 1,
                                 .updatedAt = 2,
                                 .ownerId = "o",
                                 .share = 1,
                                 .sharedWith = 2});
    expect_round_trip(FolderLink{.id = "l",
                                 .url = "https://x",
                                 .title = "t",
                                 .createdAt = 1,
                                 .updatedAt = 2,
                                 .ownerId = "o",
                                 .share = 1,
                                 .sharedWith = 2});
    // Fills the members the one-element read leaves at their defaults, including the nested value
    // in split.
    expect_round_trip(FolderExpense{.id = "e",
                                    .title = "t",
                                    .amount = 12.5,
                                    .date = "d",
                                    .paidBy = "p",
                                    .split = json::Value{{"rule", "equally"}},
                                    .kind = "income",
                                    .createdAt = 1,
                                    .updatedAt = 2,
                                    .ownerId = "o",
                                    .share = 1,
                                    .sharedWith = 2});
}

}  // namespace
}  // namespace records
