/*
 * Lets a test drive the note, notebook and attachment-row commands by name on a device that is
 * either signed out or tied to a fake server. Both constructors hand the same joined command table
 * to the base class, which runs the calls. The short helpers for saving and listing go through
 * those commands, while services() gives tests the store and session for calls below them.
 */
#pragma once
// One installation as the note commands see it: a command device (see
// devices/collection_device.hpp) with the note, notebook and attachment-row
// commands.
#include "command/command.hpp"
#include "devices/collection_device.hpp"
#include "note_files/commands.hpp"
#include "notes_store/commands.hpp"
#include "notes_store/note_folders.hpp"
#include "notes_store/sync.hpp"
#include "sync_collection/commands.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace notes_test {

// The title is filled in even when the body is empty, so a test that needs a blank note must clear
// it.
inline json::Value note(const std::string& id, const std::string& body, std::int64_t updated_at)
{
    return {{"id", id},       {"title", "Title " + id},  {"body", body},
            {"createdAt", 1}, {"updatedAt", updated_at}, {"tags", json::Value::array()}};
}

inline std::vector<command::CommandEntry> note_commands()
{
    std::vector<command::CommandEntry> all;
    // A range-for over a braced list needs elements of one type, so the three sources have to
    // return the same container type.
    for (auto list : {notes_store::commands(), sync_collection::collection_commands<notes_store::NoteFoldersPolicy>(),
                      note_files::commands()})
        all.insert(all.end(), list.begin(), list.end());
    return all;
}

class NotesDevice : public devices::CommandDevice {
public:
    NotesDevice()
        : CommandDevice(note_commands())
    {
    }
    NotesDevice(fake_backend::FakeBackend& server, const std::string& user_id)
        : CommandDevice(note_commands(), server, user_id)
    {
    }

    json::Value save(const json::Value& record) { return ok("note_save", {{"note", record}}); }
    json::Value list() { return ok("notes_list"); }
    // The listed note of that id, or null.
    json::Value listed(const std::string& id)
    {
        // Runs notes_list afresh, which on a signed-in device also brings in the server's changes.
        for (const auto& record : list())
            if (record["id"] == id)
                return record;
        return nullptr;
    }
    std::vector<std::string> ids(std::string_view list_command = "notes_list")
    {
        // The qualified call matters: this method hides the base's, and an unqualified call would
        // recurse.
        return CommandDevice::ids(list_command);
    }
    std::vector<std::string> dirty(std::string_view collection = "notes") { return TemporaryHome::dirty(collection); }

    notes_store::NotesServices services(notes_store::CollabCheck collab = {})
    {
        return notes_store::NotesServices{store(), session(), std::move(collab)};
    }
};

}  // namespace notes_test
