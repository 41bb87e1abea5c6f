/*
 * Fixes the JSON form of notes, note folders, note files and the wrapper that holds a list of
 * notes. Records are read from an object or from an array of values in declaration order, and both
 * must give the same result. The error tests compare whole messages, so wording and reported
 * lengths are part of what is held fixed. The write tests compare exact text, which ties down key
 * order and which values are left out.
 */
#include "records/note.hpp"

#include "record_test_support.hpp"

namespace records {
namespace {

using namespace records::testing;

// Body and tags are missing here on purpose and take their defaults; leaving out title or
// createdAt makes the read fail.
constexpr std::string_view kMinimalNote = R"({"id": "n1", "title": "T", "createdAt": 1, "updatedAt": 2})";

TEST(NoteRecordTest, MinimalObjectAndArrayReadAlike)
{
    const Note expected{.id = "n1", .title = "T", .createdAt = 1, .updatedAt = 2};
    EXPECT_EQ(read_ok<Note>(kMinimalNote), expected);
    // Places are fixed in the array form, so the body needs its empty string here to keep
    // createdAt at the fourth place.
    EXPECT_EQ(read_ok<Note>(R"(["n1", "T", "", 1, 2])"), expected);
    EXPECT_EQ(json::write_text(expected), R"({"id":"n1","title":"T","body":"","createdAt":1,"updatedAt":2,"tags":[]})");
}

TEST(NoteRecordTest, KeyTableErrors)
{
    // The length in an array error is the place where reading stopped, not the size of the input.
    // With two elements the body still falls back to its default, and reading fails at createdAt,
    // index 3, hence "invalid length 3" for both of the first two rows. In objects the first
    // missing field in declaration order is named, so title is reported before createdAt.
    expect_errors<Note>({
        {R"(["n1", "T"])", "invalid length 3, expected struct Note with 15 elements"},
        {R"(["n1", "T", ""])", "invalid length 3, expected struct Note with 15 elements"},
        {R"(["n1", "T", "", 1])", "invalid length 4, expected struct Note with 15 elements"},
        {R"({"id": "n1", "updatedAt": 2})", "missing field `title`"},
        {R"({"id": "n1", "title": "T", "updatedAt": 2})", "missing field `createdAt`"},
        {R"({"id": "n1", "title": "T", "createdAt": 1, "updatedAt": 2, "pinned": null})",
         "invalid type: null, expected a boolean"},
        {R"({"id": "n1", "title": "T", "createdAt": 1, "updatedAt": 2, "pinned": 1})",
         "invalid type: integer `1`, expected a boolean"},
        {R"({"id": "n1", "title": "T", "createdAt": 1, "updatedAt": 1.5})",
         "invalid type: floating point `1.5`, expected i64"},
        {R"({"id": "n1", "title": "T", "createdAt": 1, "updatedAt": 2, "body": null})",
         "invalid type: null, expected a string"},
        {R"({"id": "n1", "title": "T", "createdAt": 1, "updatedAt": 2, "tags": null})",
         "invalid type: null, expected a sequence"},
    });
    // Read as text because a parsed value holds one entry per key and could not show the repeat.
    // The error comes as soon as the second key is read: column 39 is its closing quote, and the
    // missing createdAt is never reached.
    EXPECT_EQ(json::read_text<Note>(R"({"id":"n","title":"t","body":"a","body":"b"})").error(),
              "duplicate field `body` at line 1 column 39");
}

TEST(NoteRecordTest, RawValuesAreKeptWholeAndNullMeansAbsent)
{
    const auto note = read_ok<Note>(
        R"({"id": "n1", "title": "T", "createdAt": 1, "updatedAt": 2, "blocks": null, "share": [], "sharedWith": {"type": "doc"}})");
    // Null leaves the optional empty, while an empty array is a value like others and is kept.
    EXPECT_FALSE(note.blocks);
    EXPECT_EQ(note.share, json::Value::array());
    // The extra parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    EXPECT_EQ(note.sharedWith, (json::Value{{"type", "doc"}}));
}

TEST(NoteRecordTest, WritesOptionalFieldsOnlyWhenSetAndSharesWithSortedKeys)
{
    Note note{.id = "n1", .title = "T", .createdAt = 1, .updatedAt = 2, .schemaVersion = 2, .pinned = true};
    EXPECT_EQ(
        json::write_text(note),
        R"({"id":"n1","title":"T","body":"","createdAt":1,"updatedAt":2,"tags":[],"schemaVersion":2,"pinned":true})");
    // A negative version is written as it stands, but pinned set to false disappears from the
    // text, so absent and false read back the same.
    note.schemaVersion = -1;
    note.pinned = false;
    note.deletedAt = INT64_MIN;
    note.share = json::Value::parse(R"({"b": 1, "a": 2})");
    EXPECT_EQ(json::write_text(note),
              R"({"id":"n1","title":"T","body":"","createdAt":1,"updatedAt":2,"tags":[],"schemaVersion":-1,)"
              R"("deletedAt":-9223372036854775808,"share":{"a":2,"b":1}})");
    // The value form sorts the record's own keys by name, whereas the text form above keeps them
    // in declaration order.
    EXPECT_EQ(json::to_value(Note{.id = "n"}).dump(),
              R"({"body":"","createdAt":0,"id":"n","tags":[],"title":"","updatedAt":0})");
}

TEST(NoteRecordTest, EveryFieldSurvivesARoundTrip)
{
    // Sets each of the fifteen fields to something other than its default, so a field lost in
    // writing or reading makes the comparison fail. A new field should be added here too, or its
    // loss would go unnoticed.
    expect_round_trip(Note{.id = "n1",
                           .title = "T/\u00e9",
                           .body = "b",
                           .createdAt = 1,
                           .updatedAt = 2,
                           .tags = {"x"},
                           .blocks = json::Value{{"type", "doc"}},
                           .schemaVersion = 3,
                           .folderId = "f",
                           .color = "red",
                           .pinned = true,
                           .deletedAt = 9,
                           .ownerId = "u",
                           .share = "link",
                           .sharedWith = json::Value::array({1})});
}

TEST(NoteFolderRecordTest, ReadsWritesAndRoundTrips)
{
    EXPECT_EQ(read_ok<NoteFolder>(R"({"id": "f1", "name": "N", "createdAt": 1, "updatedAt": 1})"),
              (NoteFolder{.id = "f1", .name = "N", .createdAt = 1, .updatedAt = 1}));
    // Places 2 and 3, parentId and color, may be missing, so two elements fail at createdAt, index
    // 4. With five elements createdAt is present and reading stops at updatedAt, index 5.
    expect_errors<NoteFolder>({
        {R"(["f1", "N"])", "invalid length 4, expected struct NoteFolder with 6 elements"},
        {R"(["f1", "N", null, null, 1])", "invalid length 5, expected struct NoteFolder with 6 elements"},
    });
    EXPECT_EQ(json::write_text(NoteFolder{.id = "f", .name = "N", .parentId = "p", .createdAt = 1, .updatedAt = 2}),
              R"({"id":"f","name":"N","parentId":"p","createdAt":1,"updatedAt":2})");
    expect_round_trip(
        NoteFolder{.id = "f", .name = "N", .parentId = "p", .color = "c", .createdAt = 1, .updatedAt = 2});
}

TEST(NoteFileRecordTest, AllFiveKeysAlwaysWritten)
{
    // Zero timestamps are written out rather than treated as absent.
    EXPECT_EQ(json::write_text(NoteFile{.id = "nf:n:a", .noteId = "n", .attachmentId = "a"}),
              R"({"id":"nf:n:a","noteId":"n","attachmentId":"a","createdAt":0,"updatedAt":0})");
    EXPECT_EQ(read_error<NoteFile>(R"({"id": "x", "noteId": "n"})"), "missing field `attachmentId`");
    expect_round_trip(NoteFile{.id = "x", .noteId = "n", .attachmentId = "a", .createdAt = 1, .updatedAt = 2});
}

TEST(LegacyNotesFileTest, ReadsTheWrapperWhole)
{
    // The version key is skipped, as the wrapper has a single field, and the note inside may use
    // the array form.
    const auto file = json::read_text<LegacyNotesFile>(R"({"version": 2, "notes": [["n1", "T", "", 1, 2]]})");
    ASSERT_TRUE(file) << file.error();
    EXPECT_EQ(file->notes.size(), 1u);
    EXPECT_EQ(json::read_text<LegacyNotesFile>("{}").error(), "missing field `notes` at line 1 column 2");
    EXPECT_EQ(json::read_text<LegacyNotesFile>("[]").error(),
              "invalid length 0, expected struct Store with 1 element at line 1 column 2");
    // One note without its required fields fails the whole read; the list is not returned without
    // it.
    EXPECT_FALSE(json::read_text<LegacyNotesFile>(R"({"notes": [{"id": "n1"}]})"));
}

}  // namespace
}  // namespace records
