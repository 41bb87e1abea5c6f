#pragma once
// One installation as the note commands see it: a temporary home (see
// devices/temporary_home.hpp) with an event recorder, and the note, notebook
// and attachment-row commands.
#include "command/command.hpp"
#include "command/managed_state.hpp"
#include "devices/temporary_home.hpp"
#include "fake_sockets/event_recorder.hpp"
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

inline json::Value note(const std::string& id, const std::string& body, std::int64_t updated_at)
{
    return {{"id", id},       {"title", "Title " + id},  {"body", body},
            {"createdAt", 1}, {"updatedAt", updated_at}, {"tags", json::Value::array()}};
}

class NotesDevice : public devices::TemporaryHome {
public:
    NotesDevice() { manage(); }
    NotesDevice(fake_backend::FakeBackend& server, const std::string& user_id)
        : TemporaryHome(server, user_id)
    {
        manage();
    }

    command::CommandResult invoke(std::string_view name, const json::Value& args = json::Value::object())
    {
        auto found = std::ranges::find_if(commands_, [&](const auto& entry) { return entry.name == name; });
        if (found == commands_.end())
            return std::unexpected("no command " + std::string(name));
        return found->run(command::CallContext{name, args, "main", app_});
    }

    json::Value ok(std::string_view name, const json::Value& args = json::Value::object())
    {
        auto reply = invoke(name, args);
        EXPECT_TRUE(reply) << name << ": " << reply.error();
        return reply ? *reply : json::Value();
    }

    json::Value save(const json::Value& record) { return ok("note_save", {{"note", record}}); }
    json::Value list() { return ok("notes_list"); }
    // The listed note of that id, or null.
    json::Value listed(const std::string& id)
    {
        for (const auto& record : list())
            if (record["id"] == id)
                return record;
        return nullptr;
    }
    std::vector<std::string> ids(std::string_view list_command = "notes_list")
    {
        std::vector<std::string> found;
        for (const auto& record : ok(list_command))
            found.push_back(record.at("id").get<std::string>());
        return found;
    }
    std::vector<std::string> dirty(std::string_view collection = "notes") { return TemporaryHome::dirty(collection); }

    notes_store::NotesServices services(notes_store::CollabCheck collab = {})
    {
        return notes_store::NotesServices{store(), backend(), std::move(collab)};
    }
    fake_sockets::EventRecorder& events() { return events_; }

private:
    void manage()
    {
        state_.manage(shared_store());
        state_.manage(shared_backend());
        app_.state = &state_;
        app_.events = &events_;
        for (auto list :
             {notes_store::commands(), sync_collection::collection_commands<notes_store::NoteFoldersPolicy>(),
              note_files::commands()})
            commands_.insert(commands_.end(), list.begin(), list.end());
    }

    fake_sockets::EventRecorder events_;
    command::ManagedState state_;
    command::AppHandle app_;
    std::vector<command::CommandEntry> commands_;
};

}  // namespace notes_test
