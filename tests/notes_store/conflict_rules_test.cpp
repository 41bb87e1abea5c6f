// What a conflict copy looks like, and when two notes hold the same content.
#include "notes_store/conflict_copy.hpp"
#include "notes_store/content.hpp"
#include "json/read.hpp"
#include "json/write.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using records::Note;

// A parse failure is recorded but does not stop the test, which goes on with a default Note. The
// error is streamed only when the expectation fails, so error() is not called on a result that
// holds a note.
Note read_note(const char* text)
{
    auto note = json::read_text<Note>(text);
    EXPECT_TRUE(note) << note.error();
    return note.value_or(Note{});
}

// 2025-03-05T00:30:00Z
constexpr std::int64_t march_fifth = 1741134600000;

// Fixes the two variables that the copy's title takes its device name from, for the length of a
// scope. A null leaves a variable unset while "" sets it to an empty value, and the title tests
// tell these apart. The destructor unsets both, so a name from one block does not carry over into
// the next.
class DeviceName {
public:
    DeviceName(const char* computer, const char* host)
    {
        set("COMPUTERNAME", computer);
        set("HOSTNAME", host);
    }
    ~DeviceName()
    {
        unsetenv("COMPUTERNAME");
        unsetenv("HOSTNAME");
    }

private:
    static void set(const char* name, const char* value)
    {
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
};

// Each case patches the same base and compares the result with it. Times, schema version, owner
// and share do not count, while text, tags, blocks, folder, pin and deletion do. The comparison is
// strict: swapped tags, one trailing space, or 1.0 in place of 1 inside a block makes the notes
// differ.
TEST(NoteContent, OnlyTheUsersContentCounts)
{
    const Note base = read_note(R"({"id":"n","title":"T","body":"B","createdAt":1,"updatedAt":2,"tags":["a","b"],
        "blocks":[{"id":"x","props":{"n":1}}]})");
    struct Case {
        const char* change;
        bool equal;
    };
    const Case cases[] = {
        {R"({"updatedAt":99})", true},
        {R"({"schemaVersion":1})", true},
        {R"({"share":{"with":"x"},"ownerId":"o","createdAt":5})", true},
        {R"({"blocks":[{"id":"x","props":{"n":1.0}}]})", false},
        {R"({"blocks":null})", false},
        {R"({"tags":["b","a"]})", false},
        {R"({"body":"B "})", false},
        {R"({"folderId":"f"})", false},
        {R"({"pinned":true})", false},
        {R"({"deletedAt":3})", false},
    };
    for (const auto& c : cases) {
        auto changed = json::to_value(base);
        // A merge patch replaces arrays whole and removes a key whose value is null, so
        // {"blocks":null} compares the base with a note that has no blocks.
        changed.merge_patch(json::Value::parse(c.change));
        auto other = json::read_value<Note>(changed);
        ASSERT_TRUE(other) << c.change;
        EXPECT_EQ(notes_store::note_content_equal(base, *other), c.equal) << c.change;
    }
}

TEST(NoteContent, BlankMeansNoTitleAndNoBodyWhateverTheBlocks)
{
    Note note;
    // U+3000 is the ideographic space, so blankness has to cover more than ASCII whitespace.
    note.title = " \t\u3000";
    note.blocks = json::Value::array({{{"type", "image"}}});
    EXPECT_TRUE(notes_store::is_blank_note(note));
    note.body = "x";
    EXPECT_FALSE(notes_store::is_blank_note(note));
}

TEST(ConflictCopyTitle, NamesTheDeviceAndTheUtcDay)
{
    {
        DeviceName device("OFFICE-PC", "laptop");
        EXPECT_EQ(notes_store::conflict_copy_title("  Groceries ", march_fifth),
                  "Groceries (conflicted copy, OFFICE-PC, 2025-03-05)");
        for (const char* blank : {"", " ", "\t\n"})
            EXPECT_EQ(notes_store::conflict_copy_title(blank, march_fifth),
                      "Untitled (conflicted copy, OFFICE-PC, 2025-03-05)");
    }
    {
        DeviceName device(nullptr, "laptop");
        // The stamp is 00:30 UTC, and taking off 30 minutes and one millisecond (1800001) lands on
        // 23:59:59.999 of the day before, hence 2025-03-04.
        EXPECT_EQ(notes_store::conflict_copy_title("a", march_fifth - 1800001),
                  "a (conflicted copy, laptop, 2025-03-04)");
    }
    {
        // An empty COMPUTERNAME still counts as set and wins over HOSTNAME, which leaves nothing
        // between the commas. The fallback goes by absence, as the blocks with nullptr show.
        DeviceName device("", "laptop");
        EXPECT_EQ(notes_store::conflict_copy_title("a", march_fifth), "a (conflicted copy, , 2025-03-05)");
    }
    {
        DeviceName device(nullptr, nullptr);
        EXPECT_EQ(notes_store::conflict_copy_title("a", march_fifth), "a (conflicted copy, this device, 2025-03-05)");
    }
}

// A new copy takes both times from the moment passed in and loses the pin, owner and share fields.
// Folder, color, blocks and deletedAt come along. The "conflict" tag that the source already has
// is not doubled, and conflict-of:n1 is added after it.
TEST(ConflictCopy, KeepsTheTextAndTagsButNotThePinOrTheShare)
{
    DeviceName device("PC", nullptr);
    const Note source = read_note(R"({"id":"n1","title":"Plan","body":"text","createdAt":1,"updatedAt":2,
        "tags":["work","conflict"],"blocks":[1],"schemaVersion":1,"folderId":"f","color":"red","pinned":true,
        "deletedAt":7,"ownerId":"o","share":{"a":1},"sharedWith":[1]})");
    const Note copy = notes_store::make_conflict_copy(source, "copy-id", march_fifth);
    // The json delimiter is needed because the title ends in a parenthesis followed by a quote,
    // which would close a plain raw string early.
    const auto expected = json::Value::parse(R"json({"id":"copy-id",
        "title":"Plan (conflicted copy, PC, 2025-03-05)","body":"text","createdAt":1741134600000,
        "updatedAt":1741134600000,"tags":["work","conflict","conflict-of:n1"],"blocks":[1],"schemaVersion":1,
        "folderId":"f","color":"red","deletedAt":7})json");
    EXPECT_EQ(json::to_value(copy), expected);

    // Refreshing from a sparse note shows which fields follow the source: blocks, deletedAt and
    // schemaVersion fall back to their defaults instead of keeping the copy's old values. The id,
    // creation time and tags belong to the copy and stay. The added 86400000 ms is one day, so the
    // title moves to 2025-03-06.
    Note plain = read_note(R"({"id":"n2","title":"","createdAt":1,"updatedAt":2})");
    auto refreshed = copy;
    notes_store::refresh_conflict_copy(refreshed, plain, march_fifth + 86400000);
    EXPECT_EQ(refreshed.id, "copy-id");
    EXPECT_EQ(refreshed.createdAt, march_fifth);
    EXPECT_EQ(refreshed.updatedAt, march_fifth + 86400000);
    EXPECT_EQ(refreshed.title, "Untitled (conflicted copy, PC, 2025-03-06)");
    EXPECT_EQ(refreshed.tags, copy.tags);
    EXPECT_FALSE(refreshed.blocks);
    EXPECT_FALSE(refreshed.deletedAt);
    EXPECT_EQ(refreshed.schemaVersion, 0);
}

}  // namespace
