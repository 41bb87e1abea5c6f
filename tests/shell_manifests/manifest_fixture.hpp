/*
 * Drives the manifest commands through the test device of LocalToolsTest, from plan to run to
 * undo. `prepare` returns a plan whose "id" goes to `run`, and `undo` takes the id of a run. The
 * constructor hands the joined commands to the base class, and SetUp gives the device the registry
 * that the fixture also holds. `attempt` and `undo` return a refusal as a value for the test to
 * examine, while `run` records it as a failure.
 */
#pragma once
// The agent shell's folder `work` granted as "work", with the manifest commands
// and their registry; helpers to prepare, run and undo plans, and to take a
// snapshot of a folder's content.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "agent_terminal/commands.hpp"
#include "agent_terminal/local_tools_fixture.hpp"
#include "documents/document_files.hpp"
#include "granted_folders/commands.hpp"
#include "shell_manifests/commands.hpp"
#include "shell_manifests/registry.hpp"

namespace manifest_test {

namespace fs = std::filesystem;

inline std::vector<command::CommandEntry> manifest_commands()
{
    std::vector<command::CommandEntry> entries;
    for (auto part : {shell_manifests::commands(), agent_terminal::commands(), granted_folders::commands()})
        entries.insert(entries.end(), part.begin(), part.end());
    return entries;
}

// Each file's content and each folder (as "/"), by relative path, leaving out
// the staging folder; links are shown by their target.
inline std::map<std::string, std::string> snapshot(const fs::path& folder)
{
    // The map sorts by path, so two snapshots compare equal whatever order the directory is read
    // in.
    std::map<std::string, std::string> seen;
    for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it) {
        std::string relative = it->path().lexically_relative(folder).string();
        // Only the staging folder at the top is left out; one of the same name deeper down would
        // show. Skipping the entry alone would still list its content, so the descent is cancelled
        // as well.
        if (relative == ".zintra-trash") {
            it.disable_recursion_pending();
            continue;
        }
        // Links are tested first because is_directory follows them and would show a link to a
        // folder as "/". The iterator does not descend into linked folders by default.
        if (it->is_symlink())
            seen[relative] = "-> " + fs::read_symlink(it->path()).string();
        else if (it->is_directory())
            seen[relative] = "/";
        else {
            std::ifstream in(it->path(), std::ios::binary);
            seen[relative] = {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        }
    }
    return seen;
}

class ManifestTest : public local_tools_test::LocalToolsTest {
protected:
    ManifestTest()
        : LocalToolsTest(manifest_commands())
    {
    }

    void SetUp() override
    {
        documents::use_built_reader();
        device.state().manage(manifests);
        LocalToolsTest::SetUp();
    }

    json::Value prepare(const std::vector<std::string>& commands, std::string alias = "work")
    {
        return device.ok("shell_manifest_prepare", {{"alias", alias}, {"commands", json::Value(commands)}});
    }

    // `key` is the name of the command's single argument, which differs between commands:
    // "manifestId" to run and "runId" to undo.
    std::expected<json::Value, std::string> attempt(std::string_view command, std::string_view key, std::string_view id)
    {
        return device.invoke(command, {{std::string(key), std::string(id)}});
    }

    static std::string error_of(const std::expected<json::Value, std::string>& reply)
    {
        // The placeholder makes a comparison with an expected refusal fail readably when the
        // command went through, and error() is not called on a success.
        return reply ? "(succeeded)" : reply.error();
    }

    json::Value run(std::string_view manifest_id)
    {
        auto reply = attempt("shell_manifest_run", "manifestId", manifest_id);
        // ASSERT cannot be used in a function that returns a value, so a failed run is recorded,
        // the test goes on, and the caller gets a null JSON value.
        EXPECT_TRUE(reply) << reply.error();
        return reply.value_or(json::Value());
    }

    std::expected<json::Value, std::string> undo(std::string_view run_id)
    {
        return attempt("shell_run_undo", "runId", run_id);
    }

    // Prepares and runs a plan at once.
    json::Value run_plan(const std::vector<std::string>& commands)
    {
        return run(prepare(commands).at("id").get<std::string>());
    }

    std::vector<json::Value> audit_log() { return audit_lines("shell_audit.jsonl"); }

    // A file that cannot be opened gives an empty string, the same as an empty file, so a test
    // that cares must check existence separately.
    std::string content(const fs::path& file)
    {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    // Shared with the device from SetUp on, so a test can look at the same registry that the
    // commands use.
    std::shared_ptr<shell_manifests::ShellManifests> manifests = std::make_shared<shell_manifests::ShellManifests>();
};

}  // namespace manifest_test
