#pragma once
// A store in a fresh temporary folder with an in-memory credential store, and
// a small record type with its policy for the generic operations.
#include "base64/base64.hpp"
#include "local_store/context.hpp"
#include "local_store/database.hpp"
#include "local_store/object_rows.hpp"
#include "platform/credentials/memory_credential_store.hpp"
#include "sqlite/statement.hpp"
#include "store_runs/opened_stores.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "temporary_folder/temporary_folder.hpp"

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

namespace store_test {

struct Memo {
    std::string id;
    std::string text;
    std::int64_t updatedAt = 0;
    bool operator==(const Memo&) const = default;
};

struct MemoPolicy {
    using Record = Memo;
    static constexpr std::string_view collection = "memos";
    static std::string_view id(const Memo& memo) { return memo.id; }
    static std::int64_t updated_at(const Memo& memo) { return memo.updatedAt; }
    static std::expected<std::string, std::string> serialize(const Memo& memo)
    {
        nlohmann::ordered_json value{{"id", memo.id}, {"text", memo.text}, {"updatedAt", memo.updatedAt}};
        return value.dump();
    }
    static std::expected<Memo, std::string> parse(std::string_view text)
    {
        auto value = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
        if (value.is_discarded() || !value.is_object())
            return std::unexpected(std::string("not a memo"));
        if (!value.contains("id") || !value["id"].is_string())
            return std::unexpected(std::string("missing field `id`"));
        Memo memo;
        memo.id = value["id"];
        memo.text = value.value("text", "");
        memo.updatedAt = value.value("updatedAt", std::int64_t{0});
        return memo;
    }
};

class StoreTest : public ::testing::Test {
protected:
    temporary_folder::TemporaryFolder temporary_{"zintra-store"};  // removed after the teardown

    void SetUp() override
    {
        folder_ = temporary_.path();
        credentials_ = std::make_shared<platform::credentials::MemoryCredentialStore>();
        context_ = std::make_unique<local_store::StoreContext>(folder_ / "data", credentials_);
    }
    void TearDown() override { runs_.close_all(); }

    const local_store::StoreContext& context() const { return *context_; }

    // The signed-in user's store, opened anew as a run would open it. Earlier
    // ones stay open until the test ends, so references to them stay valid.
    local_store::UserStore& store() { return runs_.open(context()); }

    // The value of a step the test cannot go on without: a failure ends the
    // test, reported with its error, instead of reading a value that is not there.
    template <class T>
    static T must(std::expected<T, std::string> result)
    {
        if (!result)
            throw std::runtime_error(result.error());
        return std::move(*result);
    }

    sqlite::Connection connection()
    {
        auto user_id = must(local_store::read_user_id(context()));
        return must(local_store::open_local_store(context(), user_id));
    }

    void execute(const std::string& sql)
    {
        auto db = connection();
        auto done = db.execute(sql);
        ASSERT_TRUE(done) << done.error();
    }

    // Runs SQL on the file without the store's own open steps (schema, repairs).
    void raw_execute(const std::string& sql)
    {
        auto db = sqlite::Connection::open(store_file());
        ASSERT_TRUE(db) << db.error();
        auto done = db->execute(sql);
        ASSERT_TRUE(done) << done.error();
    }

    std::int64_t count(const std::string& sql)
    {
        auto db = connection();
        auto statement = must(db.prepare(sql));
        if (!must(statement.step()))
            throw std::runtime_error("no row: " + sql);
        return must(statement.integer(0));
    }

    std::filesystem::path store_file() const { return *local_store::local_store_path(context()); }

    // Turns the file back into what the builds before the stored form was
    // recorded left: form 0, the sealed bytes of every row as URL-safe Base64
    // text, the manifest repair's marker, and none of the later form's guard.
    void write_as_an_older_build_left_it()
    {
        auto db = must(sqlite::Connection::open(store_file()));
        ASSERT_TRUE(db.execute("BEGIN IMMEDIATE"));
        for (std::string table : {"sync_objects", "sync_outbox"}) {
            auto select = must(db.prepare("SELECT rowid, nonce, ciphertext FROM " + table));
            std::vector<std::tuple<std::int64_t, std::string, std::string>> rows;
            while (must(select.step()))
                rows.emplace_back(must(select.integer(0)), as_text(must(select.blob_view(1))),
                                  as_text(must(select.blob_view(2))));
            auto update = must(db.prepare("UPDATE " + table + " SET nonce = ?2, ciphertext = ?3 WHERE rowid = ?1"));
            for (const auto& [rowid, nonce, ciphertext] : rows) {
                ASSERT_TRUE(update.bind_all(rowid, nonce, ciphertext));
                ASSERT_TRUE(update.run());
                update.reset();
            }
        }
        ASSERT_TRUE(db.execute("DROP TRIGGER IF EXISTS sync_meta_refused_by_older_builds;"
                               "INSERT OR REPLACE INTO sync_meta VALUES ('migration:chunk_manifest_rows', '1');"
                               "PRAGMA user_version = 0; COMMIT;"));
    }

    static std::string as_text(std::string_view bytes) { return base64::encode(bytes, base64::url_safe_unpadded); }

    std::filesystem::path folder_;
    std::shared_ptr<platform::credentials::MemoryCredentialStore> credentials_;
    std::unique_ptr<local_store::StoreContext> context_;
    store_runs::OpenedStores runs_;
};

}  // namespace store_test
