// Notes on one device: saved, listed, deleted offline; the legacy notes file.
#include "notes_device.hpp"
#include "notes_store/notes.hpp"

#include <gtest/gtest.h>

#include <chrono>

#include <fstream>
#include <iterator>

namespace {

using notes_test::note;
using notes_test::NotesDevice;

// Binary mode keeps the bytes as stored for exact comparison. A file that cannot be opened reads
// as an empty string.
std::string read_bytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Replaces the whole file. The temporary stream closes at the end of the statement, so the next
// command sees the complete contents.
void write_bytes(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// Runs the same steps in both sync modes while signed out. They differ in the answer to a delete:
// sync v2 accepts it for a later push, legacy reports an error, and in both the note leaves the
// list.
TEST(NotesOffline, SavedNotesAreListedNewestFirstAsTheyWereSent)
{
    for (bool v2 : {false, true}) {
        NotesDevice device;
        device.sync_v2(v2);
        auto first = note("a", "first", 10);
        first["blocks"] = json::Value::parse(R"([{"id":"b","type":"markdown","props":{"z":1,"a":2.5}}])");
        first["schemaVersion"] = 1;
        // A field the note type does not know is accepted on save but not kept, so it is erased
        // from the expected record before the comparison below.
        first["unknown"] = true;
        EXPECT_EQ(device.save(first), json::Value::parse(R"({"status":"savedLocally"})"));
        EXPECT_EQ(device.save(note("b", "second", 20)), json::Value::parse(R"({"status":"savedLocally"})"));
        EXPECT_EQ(device.save(note("c", "same stamp as b", 20))["status"], "savedLocally");
        EXPECT_EQ(device.ids(), (std::vector<std::string>{"c", "b", "a"})) << "ties keep the newest write first";
        first.erase("unknown");
        EXPECT_EQ(device.listed("a"), first);

        EXPECT_EQ(device.invoke("note_delete", {{"id", "b"}}).has_value(), v2) << "legacy: the DELETE failed";
        EXPECT_EQ(device.ids(), (std::vector<std::string>{"c", "a"}));
        // The answer is savedLocally even though the earlier delete outranks this save, so the
        // status alone does not show that a note is listed.
        EXPECT_EQ(device.save(note("b", "as old as the delete", 20))["status"], "savedLocally");
        EXPECT_EQ(device.ids(), (std::vector<std::string>{"c", "a"})) << "the delete stands";
    }
}

TEST(NotesOffline, AnUnreadableNoteArgumentWritesNothing)
{
    NotesDevice device;
    auto bad = note("a", "x", 1);
    // A fractional stamp makes the whole note unreadable. The call without any argument fails in
    // the same way, and neither leaves a row behind.
    bad["updatedAt"] = 1.5;
    EXPECT_FALSE(device.invoke("note_save", {{"note", bad}}));
    EXPECT_FALSE(device.invoke("note_save"));
    EXPECT_EQ(device.list(), json::Value::array());
}

// A note under a blank id could be stored but never sent, nor deleted.
TEST(NotesOffline, ABlankIdIsRefusedBeforeAnythingIsStored)
{
    for (bool v2 : {false, true}) {
        NotesDevice device;
        device.sync_v2(v2);
        for (const std::string id : {"", "  "}) {
            // Both commands run while the braced list is being built, before the first check, so
            // the loop only inspects finished results.
            for (const auto& refused : {device.invoke("note_save", {{"note", note(id, "text", 10)}}),
                                        device.invoke("note_delete", {{"id", id}})}) {
                ASSERT_FALSE(refused) << "id \"" << id << "\"";
                EXPECT_EQ(refused.error(), "note is missing a string id");
            }
        }
        EXPECT_EQ(device.list(), json::Value::array());
        // The pattern also matches notes_pending_delete, so a queued delete under a blank id would
        // be caught as well as a stored note.
        EXPECT_EQ(device.count("SELECT COUNT(*) FROM sync_objects WHERE collection LIKE 'notes%'"), 0) << v2;
    }
}

TEST(LegacyNotesFile, ItsNotesAreCopiedOnce)
{
    NotesDevice device;
    write_bytes(device.folder() / "notes.json",
                R"({"version":3,"notes":[{"id":"old","title":"From before","createdAt":1,"updatedAt":5}]})");
    EXPECT_EQ(device.ids(), std::vector<std::string>{"old"});
    // Signed out in legacy mode the delete reports an error but still removes the note here.
    // Reading the file a second time would bring the note back, which the next list rules out.
    EXPECT_FALSE(device.invoke("note_delete", {{"id", "old"}}));
    EXPECT_EQ(device.ids(), std::vector<std::string>{}) << "the file is not read again";
    EXPECT_TRUE(std::filesystem::exists(device.folder() / "notes.json"));
}

// Save, list and delete all run against the damaged file, yet together they print one line. The
// file's bytes must survive, since they may be the user's only way to mend it.
TEST(LegacyNotesFile, ADamagedFileCostsOneWarningAndIsLeftAsItIs)
{
    // In turn: a note without its required fields, an object without a notes array, and a complete
    // document followed by a byte that is not valid UTF-8.
    for (const std::string& damaged : {std::string(R"({"notes":[{"id":"x"}]})"), std::string(R"({"other":[]})"),
                                       std::string("{\"notes\":[]}\xff")}) {
        NotesDevice device;
        const auto path = device.folder() / "notes.json";
        write_bytes(path, damaged);
        testing::internal::CaptureStderr();
        EXPECT_EQ(device.save(note("n", "still works", 1))["status"], "savedLocally");
        EXPECT_EQ(device.ids(), std::vector<std::string>{"n"});
        // Legacy and signed out, so this answers with an error but removes n, which is why the
        // list after the mending holds just the imported note.
        EXPECT_FALSE(device.invoke("note_delete", {{"id", "n"}}));
        auto warnings = testing::internal::GetCapturedStderr();
        EXPECT_EQ(std::count(warnings.begin(), warnings.end(), '\n'), 1) << warnings;
        EXPECT_NE(warnings.find("Warning: notes.json was left as it is"), std::string::npos) << warnings;
        EXPECT_EQ(read_bytes(path), damaged) << "byte for byte";

        // Mended by hand, it is taken.
        write_bytes(path, R"({"notes":[{"id":"mended","title":"","createdAt":1,"updatedAt":1}]})");
        EXPECT_EQ(device.ids(), std::vector<std::string>{"mended"});
    }
}

TEST(LegacyNotesFile, AFileMendedLaterNeverReplacesANoteEditedSince)
{
    NotesDevice device;
    const auto path = device.folder() / "notes.json";
    // This first version cannot be read, so the import is still open when the note with the same
    // id is saved.
    write_bytes(path, R"({"notes":[{"id":"n"}]})");
    testing::internal::CaptureStderr();
    EXPECT_EQ(device.save(note("n", "edited since", 10))["status"], "savedLocally");
    write_bytes(path, R"({"notes":[{"id":"n","title":"old","body":"from the file","createdAt":1,"updatedAt":1},
                                   {"id":"other","title":"","createdAt":1,"updatedAt":1}]})");
    // The stored n has stamp 10 and the file's has 1. The import goes note by note: n keeps the
    // saved text while other, which the store does not have, is added.
    EXPECT_EQ(device.listed("n")["body"], "edited since");
    EXPECT_NE(device.listed("other"), nullptr) << "the rest of the file is taken";
    testing::internal::GetCapturedStderr();
}

// These failures are not about damaged text: in one the path cannot be read as a file, in the
// other the JSON is fine but the store rejects a note. One rejected note must not hold back those
// after it.
TEST(LegacyNotesFile, AFileTheStoreCannotTakeCostsOneWarningAndTheCommandsGoOn)
{
    struct Case {
        const char* what;
        void (*make)(const std::filesystem::path&);
        std::vector<std::string> imported;
    };
    const Case cases[] = {
        {"a folder named like the file",
         [](const std::filesystem::path& path) { std::filesystem::create_directory(path); },
         {}},
        {"one note the store refuses",
         [](const std::filesystem::path& path) {
             // The note with :chunk: in its id is the one refused, and it comes first, so kept
             // shows that the import carries on past it.
             write_bytes(path, R"({"notes":[{"id":"big:chunk:000001","title":"","createdAt":1,"updatedAt":1},
                                            {"id":"kept","title":"","createdAt":1,"updatedAt":1}]})");
         },
         {"kept"}},
    };
    for (const auto& c : cases) {
        NotesDevice device;
        c.make(device.folder() / "notes.json");
        testing::internal::CaptureStderr();
        EXPECT_EQ(device.save(note("n", "still works", 1))["status"], "savedLocally") << c.what;
        auto ids = device.ids();
        // The saved note and the imported one share stamp 1, so their order is not what is tested
        // and both sides are sorted.
        std::ranges::sort(ids);
        auto expected = c.imported;
        expected.push_back("n");
        std::ranges::sort(expected);
        EXPECT_EQ(ids, expected) << c.what;
        // Lists once more while stderr is still captured, so a repeated warning or a second import
        // would show up in the counts.
        EXPECT_EQ(device.ids().size(), expected.size()) << c.what;
        auto warnings = testing::internal::GetCapturedStderr();
        EXPECT_EQ(std::count(warnings.begin(), warnings.end(), '\n'), 1) << c.what << ": " << warnings;
    }
}

// A damaged file is recognised by its size and modification time, which spares later commands from
// reading and reporting it again.
TEST(LegacyNotesFile, ADamagedFileIsReadAgainOnlyOnceItChanges)
{
    NotesDevice device;
    const auto path = device.folder() / "notes.json";
    // The misspelt updatedXt makes the note unreadable without changing the length, so size cannot
    // give the mending away and only the time is left to vary.
    const std::string damaged = R"({"notes":[{"id":"a","title":"","createdAt":1,"updatedXt":1}]})";
    const std::string mended = R"({"notes":[{"id":"a","title":"","createdAt":1,"updatedAt":1}]})";
    ASSERT_EQ(damaged.size(), mended.size());
    write_bytes(path, damaged);
    testing::internal::CaptureStderr();
    EXPECT_EQ(device.ids(), std::vector<std::string>{});
    testing::internal::GetCapturedStderr();

    // Same size and time: taken for the damaged file already reported, not read.
    const auto reported_at = std::filesystem::last_write_time(path);
    write_bytes(path, mended);
    // Writing the mended text moved the modification time, so it is put back to make the file look
    // unchanged.
    std::filesystem::last_write_time(path, reported_at);
    EXPECT_EQ(device.ids(), std::vector<std::string>{});

    // Only the time changes here, not the contents. A whole second is a large enough step to show
    // on file systems that keep coarse times.
    std::filesystem::last_write_time(path, reported_at + std::chrono::seconds(1));
    EXPECT_EQ(device.ids(), std::vector<std::string>{"a"});
}

}  // namespace
