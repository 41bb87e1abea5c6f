/*
 * Runs the focus guard settings and history functions against a user store in a temporary folder.
 * Each test first writes old-format files there, then opens a store and calls the load and list
 * functions, which take the old files over on first use. Results are judged by the values
 * returned, the warnings collected through the callback in files_, and SQL counts on the store.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <unistd.h>

#include "focus_store/focus_store.hpp"
#include "platform/credentials/credential_store.hpp"
#include "platform/credentials/memory_credential_store.hpp"
#include "store_runs/sql_count.hpp"
#include "temporary_folder/temporary_folder.hpp"
#include "json/write.hpp"

namespace {

using namespace focus_store;

// SetUp has to fill folder_ first, because context_ and files_ are both built from it.
class FocusStoreTest : public ::testing::Test {
protected:
    temporary_folder::TemporaryFolder temporary_{"zintra-focus-store"};  // removed after the teardown

    void SetUp() override
    {
        folder_ = temporary_.path();
        context_.emplace(folder_, std::make_shared<platform::credentials::MemoryCredentialStore>());
        // The line arrives as a view, so emplace_back makes a string of it that outlasts the call.
        files_ = {folder_, [this](std::string_view line) { warnings_.emplace_back(line); }};
    }

    // Throws on failure because ASSERT macros need a function returning void; GoogleTest reports
    // the exception as a test failure.
    local_store::UserStore open()
    {
        auto store = local_store::UserStore::open(*context_);
        if (!store)
            throw std::runtime_error(store.error());
        return std::move(*store);
    }
    // Binary mode keeps "\r\n" as written, and the temporary stream closes before the function
    // returns, so the content is on disk for the next step.
    void write_file(std::string_view name, std::string_view content)
    {
        std::ofstream(folder_ / name, std::ios::binary) << content;
    }
    long count(local_store::UserStore& store, const char* sql) { return store_runs::count_in(store.path(), sql); }

    std::filesystem::path folder_;
    std::optional<local_store::StoreContext> context_;
    FocusFiles files_;
    std::vector<std::string> warnings_;
};

// The label is not part of the entry id: started 5, at 17 and count 2 give "5:17:2" whatever the
// label.
records::FocusHistoryEntry entry(std::int64_t started, std::int64_t at, std::uint32_t count, std::string label = "x")
{
    return {.sessionStartedAt = started, .sessionLabel = std::move(label), .occurredAt = at, .nudgeCount = count};
}

TEST_F(FocusStoreTest, ADamagedOldSettingsFileCostsOneWarningAndLeavesTheDefaults)
{
    write_file(legacy_settings_file, "{");
    write_file(legacy_history_file, json::write_text(entry(1, 10, 1)) + "\n");
    auto store = open();
    auto settings = load_focus_guard_settings(store, files_);
    ASSERT_TRUE(settings.has_value()) << settings.error();
    EXPECT_EQ(*settings, records::FocusGuardSettings{});
    ASSERT_EQ(warnings_.size(), 1u);
    EXPECT_NE(warnings_[0].find("parse focus guard settings: "), std::string::npos) << warnings_[0];
    EXPECT_EQ(list_focus_history(store, files_)->size(), 1u) << "the history still came over";

    auto again = open();
    EXPECT_TRUE(load_focus_guard_settings(again, files_).has_value());
    EXPECT_EQ(warnings_.size(), 1u) << "once, not on every start";
    std::ifstream kept(folder_ / legacy_settings_file);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "{") << "the old file is left as it was";
}

TEST_F(FocusStoreTest, OldFilesAreTakenOverOnceClampedAndNeverQueuedForSync)
{
    write_file(legacy_settings_file, R"({"pollIntervalSeconds":0,"blockProcesses":["Game.EXE"," "]})");
    // Five lines yield two entries: the blank line and the plain words are skipped, the two 5:17:2
    // lines collapse into one, and the last line counts without a line ending.
    write_file(legacy_history_file, json::write_text(entry(5, 17, 2, "first")) + "\r\n\r\nplain words\r\n" +
                                        json::write_text(entry(5, 17, 2, "second")) + "\r\n" +
                                        json::write_text(entry(5, 30, 3)));
    auto store = open();
    auto settings = load_focus_guard_settings(store, files_);
    ASSERT_TRUE(settings.has_value()) << settings.error();
    EXPECT_EQ(settings->pollIntervalSeconds, 1u);
    EXPECT_EQ(settings->blockProcesses, std::vector<std::string>{"game.exe"});

    auto history = list_focus_history(store, files_);
    ASSERT_TRUE(history.has_value()) << history.error();
    ASSERT_EQ(history->size(), 2u);
    EXPECT_EQ((*history)[0].occurredAt, 30);
    EXPECT_EQ((*history)[1].sessionLabel, "second") << "the later line with the same id wins";
    EXPECT_EQ(history_entry_id((*history)[1]), "5:17:2");

    // With one old file gone and the other empty, correct values can come from the store alone.
    std::filesystem::remove(folder_ / legacy_settings_file);
    write_file(legacy_history_file, "");
    EXPECT_EQ(load_focus_guard_settings(store, files_)->pollIntervalSeconds, 1u) << "the marker holds";

    records::FocusGuardSettings changed;
    changed.cooldownMinutes = 0;
    ASSERT_TRUE(save_focus_guard_settings(store, files_, changed).has_value());
    ASSERT_TRUE(append_focus_history(store, files_, entry(-4, 50, 1)).has_value());
    EXPECT_EQ(load_focus_guard_settings(store, files_)->cooldownMinutes, 1u);
    EXPECT_EQ(list_focus_history(store, files_, 1)->front().occurredAt, 50);
    // A limit of 0 means no entries, not an unlimited list.
    EXPECT_TRUE(list_focus_history(store, files_, 0)->empty());

    EXPECT_EQ(count(store, "SELECT COUNT(*) FROM sync_outbox"), 0);
    EXPECT_EQ(count(store, "SELECT COUNT(*) FROM sync_objects WHERE dirty != 0"), 0);
    // Shows that history rows exist, so the zero dirty count above is not zero merely for want of
    // rows.
    EXPECT_GT(count(store, "SELECT COUNT(*) FROM sync_objects WHERE collection = 'focusSessions'"), 0);
    EXPECT_TRUE(warnings_.empty());
}

}  // namespace
