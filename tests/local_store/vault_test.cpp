/*
 * Exercises the vault key from its creation on first use to sealing and opening rows with it.
 * Loading goes through the credential store, whose entry depends on the signed-in user, and
 * through the store file, which can tell whether a key fits it or is still needed by its rows. The
 * rule behind many of the tests is that an existing key is kept even when it is lost, damaged or
 * unreachable, since rows sealed under it open with no other. Threads and processes racing for the
 * first use must end up with one key.
 */
#include "base64/base64.hpp"
#include "local_store/object_reader.hpp"
#include "local_store/object_writer.hpp"
#include "local_store/secrets.hpp"
#include "local_store/vault.hpp"
#include "store_fixture.hpp"

#include <gtest/gtest.h>
#include <sodium.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <thread>

namespace {

using namespace local_store;
using store_test::StoreTest;

// Gives the key in the form its credential entry holds, so that the two can be compared as text.
std::string key_text(const VaultKey& key)
{
    return base64::encode(std::span<const std::uint8_t>(key.data(), VaultKey::size), base64::url_safe_unpadded);
}

class VaultTest : public StoreTest { };

TEST_F(VaultTest, FirstUseCreatesOneKeyThatLaterUsesReuse)
{
    auto first = load_local_vault_key(store());
    ASSERT_TRUE(first) << first.error();
    auto stored = *credentials_->get("com.zintra.app", "local_vault_key");
    ASSERT_TRUE(stored);
    // 32 key bytes are 256 bits; at 6 bits a character that takes 43 characters without padding.
    EXPECT_EQ(stored->size(), 43u);
    EXPECT_EQ(stored->find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
              std::string::npos);
    EXPECT_EQ(key_text(*first), *stored);

    auto again = load_local_vault_key(store());
    ASSERT_TRUE(again);
    EXPECT_EQ(key_text(*again), *stored);
}

TEST_F(VaultTest, EachUserHasItsOwnKey)
{
    // No user id is stored yet, so this key lands under the plain entry name. Storing an id below
    // makes the next store() open for that user, with an entry of its own.
    auto signed_out = *load_local_vault_key(store());
    auto sealed = *encrypt_object_payload(signed_out, "tasks", "t1", "secret plan");

    ASSERT_TRUE(write_secret(*credentials_, "backend_user_id", "abc"));
    auto user_key = load_local_vault_key(store());
    ASSERT_TRUE(user_key);
    EXPECT_TRUE(*credentials_->get("com.zintra.app", "local_vault_key.abc"));
    auto opened = decrypt_object_payload(*user_key, "tasks", "t1", sealed.nonce, sealed.ciphertext);
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error(), "decrypt local object");
}

TEST_F(VaultTest, UnusableStoredKeysFailAndAreNeverReplaced)
{
    struct Case {
        std::string stored;
        std::string error;
    };
    // The first two decode properly but to 31 and 33 bytes. The third holds the right 32 bytes and
    // fails only for its trailing padding character, which the unpadded form does not accept.
    const Case cases[] = {
        {base64::encode(std::string(31, 'k'), base64::url_safe_unpadded),
         "Stored local vault key has an invalid length"},
        {base64::encode(std::string(33, 'k'), base64::url_safe_unpadded),
         "Stored local vault key has an invalid length"},
        {base64::encode(std::string(32, 'k'), base64::url_safe_unpadded) + "=", "Invalid URL-safe Base64 text"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(credentials_->set("com.zintra.app", "local_vault_key", c.stored));
        auto key = load_local_vault_key(store());
        ASSERT_FALSE(key) << c.stored;
        EXPECT_EQ(key.error(), c.error);
        // The entry must stay exactly as found: it may still be repaired by hand, whereas a new
        // key over it would leave earlier rows unreadable.
        EXPECT_EQ(**credentials_->get("com.zintra.app", "local_vault_key"), c.stored);
    }
}

TEST_F(VaultTest, FailingCredentialStoreNeverLeadsToANewKey)
{
    // Opened before the credential store starts failing, so that the error checked below comes
    // from loading the key and not from opening the store.
    auto& run = store();
    credentials_->fail_with("The keyring is locked");
    auto key = load_local_vault_key(run);
    ASSERT_FALSE(key);
    EXPECT_EQ(key.error(), "The keyring is locked");
    // Ends the failure so the entry can be looked up; a key created in spite of the error would
    // show here.
    credentials_->fail_with(std::nullopt);
    EXPECT_EQ(*credentials_->get("com.zintra.app", "local_vault_key"), std::nullopt);
}

TEST_F(VaultTest, SealingUsesFreshNoncesAndBindsCollectionAndId)
{
    auto key = *load_local_vault_key(store());
    auto a = *encrypt_object_payload(key, "tasks", "abc", "same text");
    auto b = *encrypt_object_payload(key, "tasks", "abc", "same text");
    EXPECT_EQ(a.nonce.size(), nonce_size);
    // Equal text under one key must still get a new nonce each time, or equal rows could be
    // recognised by their equal ciphertexts.
    EXPECT_NE(a.nonce, b.nonce);
    EXPECT_NE(a.ciphertext, b.ciphertext);
    EXPECT_EQ(*decrypt_object_payload(key, "tasks", "abc", a.nonce, a.ciphertext), "same text");
    EXPECT_EQ(*decrypt_object_payload(key, "tasks", "abc", b.nonce, b.ciphertext), "same text");

    auto empty = *encrypt_object_payload(key, "tasks", "abc", "");
    // With no plaintext only the tag remains, so even an empty payload is authenticated when it is
    // opened.
    EXPECT_EQ(empty.ciphertext.size(), tag_size);
    EXPECT_EQ(*decrypt_object_payload(key, "tasks", "abc", empty.nonce, empty.ciphertext), "");

    struct Wrong {
        std::string collection, id, nonce;
    };
    // Each case departs from the proper call in one thing: the id, the collection, another seal's
    // nonce, or a nonce one byte short, one byte long or empty. All give the same error, so a bad
    // nonce length has to be refused and not cut or padded to fit.
    for (const auto& wrong :
         {Wrong{"tasks", "abd", a.nonce}, Wrong{"notes", "abc", a.nonce}, Wrong{"tasks", "abc", b.nonce},
          Wrong{"tasks", "abc", a.nonce.substr(1)}, Wrong{"tasks", "abc", a.nonce + "n"}, Wrong{"tasks", "abc", ""}}) {
        auto opened = decrypt_object_payload(key, wrong.collection, wrong.id, wrong.nonce, a.ciphertext);
        ASSERT_FALSE(opened);
        EXPECT_EQ(opened.error(), "decrypt local object");
    }
}

TEST_F(VaultTest, LostKeyEntryIsNotReplacedWhileRowsNeedIt)
{
    // This row is what makes the key irreplaceable: with it in the file, a missing entry means a
    // lost key and not a first use.
    ASSERT_TRUE(put_object_text(store(), "tasks", "t", "{}"));
    auto original = **credentials_->get("com.zintra.app", "local_vault_key");
    ASSERT_TRUE(credentials_->remove("com.zintra.app", "local_vault_key"));

    auto key = load_local_vault_key(store());
    ASSERT_FALSE(key);
    EXPECT_NE(key.error().find("Restore the key entry"), std::string::npos) << key.error();
    EXPECT_EQ(*credentials_->get("com.zintra.app", "local_vault_key"), std::nullopt);
    EXPECT_FALSE(get_object_text(store(), "tasks", "t"));

    // Restored, the entry opens the rows again.
    ASSERT_TRUE(credentials_->set("com.zintra.app", "local_vault_key", original));
    EXPECT_EQ(**get_object_text(store(), "tasks", "t"), "{}");

    // Another user's empty store still gets a key of its own.
    ASSERT_TRUE(write_secret(*credentials_, "backend_user_id", "fresh"));
    EXPECT_TRUE(load_local_vault_key(store()));
}

TEST_F(VaultTest, ConcurrentFirstUseInThreadsCreatesOneKey)
{
    std::vector<std::string> keys(16);
    std::vector<std::thread> threads;
    // Each thread opens a store of its own and writes only its own slot of a vector that is never
    // resized, so the slots need no lock. A failed ASSERT only leaves the lambda, and its slot
    // stays empty.
    for (std::size_t i = 0; i < keys.size(); ++i)
        threads.emplace_back([this, &keys, i] {
            auto own = UserStore::open(context());
            ASSERT_TRUE(own) << own.error();
            auto key = load_local_vault_key(*own);
            ASSERT_TRUE(key) << key.error();
            keys[i] = key_text(*key);
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(std::set<std::string>(keys.begin(), keys.end()).size(), 1u);
    EXPECT_EQ(keys.front(), **credentials_->get("com.zintra.app", "local_vault_key"));
}

TEST_F(VaultTest, ConcurrentFirstUseInProcessesCreatesOneKey)
{
    // The children share a credential file because fork would give each its own copy of the
    // in-memory store, and they could not see each other's key.
    auto credential_file = folder_ / "credentials.json";
    constexpr int children = 8;
    std::vector<pid_t> pids;
    for (int i = 0; i < children; ++i) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            StoreContext context(folder_ / "data", platform::credentials::open_file_credential_store(credential_file));
            auto own = UserStore::open(context);
            auto key = own ? load_local_vault_key(*own) : std::unexpected(own.error());
            // The result goes through a file, as the child's memory is lost to the parent. The
            // temporary stream closes at the end of this statement, which matters because _exit
            // flushes no streams.
            std::ofstream(folder_ / ("key." + std::to_string(i))) << (key ? key_text(*key) : "error: " + key.error());
            // Leaves without running destructors or the fixture's teardown, which would otherwise
            // remove the temporary folder under the parent and the other children.
            _exit(key ? 0 : 1);
        }
        pids.push_back(pid);
    }
    // Waiting for all children first ensures that their result files are complete before they are
    // read.
    for (pid_t pid : pids) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    std::set<std::string> keys;
    for (int i = 0; i < children; ++i) {
        std::ifstream in(folder_ / ("key." + std::to_string(i)));
        std::string text;
        in >> text;
        keys.insert(text);
    }
    EXPECT_EQ(keys.size(), 1u);
    auto stored =
        platform::credentials::open_file_credential_store(credential_file)->get("com.zintra.app", "local_vault_key");
    EXPECT_EQ(*keys.begin(), **stored);
}

}  // namespace

namespace {

using namespace local_store;
using store_test::StoreTest;

class VaultCheckTest : public StoreTest { };

TEST_F(VaultCheckTest, AStoreFileRefusesAKeyOtherThanTheOneThatSealsIt)
{
    ASSERT_TRUE(put_object_text(store(), "tasks", "t", "{}"));
    // A well-formed key of the right length, so only the comparison with the store file can turn
    // it down.
    ASSERT_TRUE(credentials_->set("com.zintra.app", "local_vault_key",
                                  base64::encode(std::string(32, 'k'), base64::url_safe_unpadded)));
    auto put = put_object_text(store(), "tasks", "u", "{}");
    ASSERT_FALSE(put);
    EXPECT_NE(put.error().find("is not the key that sealed"), std::string::npos) << put.error();
    EXPECT_FALSE(get_object_text(store(), "tasks", "t"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM sync_objects"), 1) << "nothing written under the other key";
}

TEST_F(VaultCheckTest, AKeyEntryDeletedWhileRunningIsNoticed)
{
    ASSERT_TRUE(put_object_text(store(), "tasks", "t", "{}"));
    ASSERT_TRUE(credentials_->remove("com.zintra.app", "local_vault_key"));
    // The write has to notice the missing entry although the key was in use a moment ago; rows
    // sealed with a remembered key could not be opened by a later run.
    auto put = put_object_text(store(), "tasks", "u", "{}");
    ASSERT_FALSE(put);
    EXPECT_NE(put.error().find("missing from the credential store"), std::string::npos) << put.error();
    EXPECT_EQ(*credentials_->get("com.zintra.app", "local_vault_key"), std::nullopt);
}

TEST_F(VaultCheckTest, AFileWithoutTheCheckValueGetsItOnFirstUse)
{
    ASSERT_TRUE(put_object_text(store(), "tasks", "t", "{}"));
    execute("DELETE FROM sync_meta WHERE key = 'local_vault_key_check'");
    // Reading with the matching key is enough to put the check value back; no write is needed.
    EXPECT_EQ(**get_object_text(store(), "tasks", "t"), "{}");
    EXPECT_EQ(count("SELECT COUNT(*) FROM sync_meta WHERE key = 'local_vault_key_check' AND length(value) = 22"), 1);
    // Without the check value the file's sealed rows still keep a lost entry from being replaced.
    execute("DELETE FROM sync_meta WHERE key = 'local_vault_key_check'");
    ASSERT_TRUE(credentials_->remove("com.zintra.app", "local_vault_key"));
    EXPECT_FALSE(load_local_vault_key(store()));
}

}  // namespace

// libsodium picks its fastest implementations when it is initialised, and an
// operation that a thread began with the portable ones and carries on with
// the fast ones reads its state in the wrong layout (the program crashed so
// when its first lists decrypted on the pool while another thread's first
// write initialised it). Opening a sealed row initialises it first, so no
// thread can begin one before. Each case runs in a process of its own, in
// which nothing has touched libsodium yet.
TEST(VaultSodium, OpeningASealedRowInitialisesLibsodiumFirst)
{
    // The threadsafe style starts the test program anew for each death test instead of only
    // forking, so the child does not inherit a libsodium that earlier tests initialised.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string nonce(nonce_size, 'n');
    // sodium_init returns 1 only if the library was initialised before the call, so exit code 0
    // shows that the refused opening had already done it. Both a short and a longer sealed text
    // must get there.
    for (const std::size_t sealed_bytes : {16, 64}) {
        const std::string sealed(sealed_bytes, 's');
        EXPECT_EXIT(
            {
                const VaultKey key;
                DecryptBuffers buffers;
                std::string out;
                // Refused, as nothing sealed it: the tag is checked all the same.
                const bool opened =
                    decrypt_object_payload_into(key, "tasks", "t1", nonce, sealed, out, buffers).has_value();
                std::_Exit(!opened && sodium_init() == 1 ? 0 : 1);
            },
            testing::ExitedWithCode(0), "")
            << sealed_bytes << " sealed bytes";
    }
}
