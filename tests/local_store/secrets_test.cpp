/*
 * Exercises reading, writing and deleting secrets in a credential store, and deriving the vault
 * key's entry name from the stored user id. Each test that needs a store builds its own in-memory
 * one, so no entry carries over. Reads give a result around an optional, which keeps a failing
 * store, an absent entry and an empty value apart.
 */
#include "local_store/secrets.hpp"
#include "platform/credentials/memory_credential_store.hpp"

#include <gtest/gtest.h>

namespace {

using namespace local_store;

TEST(Secrets, WriteTrimsUnicodeWhiteSpaceAndRefusesBlankValues)
{
    platform::credentials::MemoryCredentialStore store;
    ASSERT_TRUE(write_secret(store, "backend_access_token", " token\n"));
    EXPECT_EQ(*read_secret(store, "backend_access_token"), "token");

    // U+3000, U+00A0 and NEL are white space too; text inside stays untouched.
    ASSERT_TRUE(write_secret(store, "backend_access_token", "\u3000\u00a0a b\u0085"));
    EXPECT_EQ(*read_secret(store, "backend_access_token"), "a b");

    // Space, tab and U+2003 trim down to nothing. The refused write must leave the store alone, so
    // the earlier value is still read back.
    auto blank = write_secret(store, "backend_access_token", " \t \u2003");
    ASSERT_FALSE(blank);
    EXPECT_EQ(blank.error(), "Secret value is empty");
    EXPECT_EQ(*read_secret(store, "backend_access_token"), "a b");
}

TEST(Secrets, TrimKeepsNonWhiteSpaceAndBrokenBytes)
{
    EXPECT_EQ(trim_unicode_white_space("\xe2\x80\x8b"
                                       "x"),
              "\xe2\x80\x8b"
              "x");  // zero-width space is not White_Space
    EXPECT_EQ(trim_unicode_white_space(" \xff "), "\xff");
    EXPECT_EQ(trim_unicode_white_space(""), "");
}

TEST(Secrets, MissingEntriesAreAbsentAndDeleteIsIdempotent)
{
    platform::credentials::MemoryCredentialStore store;
    EXPECT_EQ(*read_secret(store, "backend_refresh_token"), std::nullopt);
    EXPECT_TRUE(delete_secret(store, "backend_refresh_token"));
    // Set on the store directly, because write_secret refuses an empty value.
    ASSERT_TRUE(store.set("com.zintra.app", "empty", ""));
    EXPECT_EQ(*read_secret(store, "empty"), "");  // stored empty is not absent
}

TEST(Secrets, VaultKeyNameFollowsTheUserIdUnchanged)
{
    platform::credentials::MemoryCredentialStore store;
    EXPECT_EQ(*local_vault_key_name(store), "local_vault_key");
    ASSERT_TRUE(write_secret(store, "backend_user_id", "abc"));
    EXPECT_EQ(*local_vault_key_name(store), "local_vault_key.abc");
    // The id goes into the name byte for byte; escaping or normalising it would make keys already
    // stored under such names unfindable.
    ASSERT_TRUE(write_secret(store, "backend_user_id", "ab.c/d é"));
    EXPECT_EQ(*local_vault_key_name(store), "local_vault_key.ab.c/d é");
    ASSERT_TRUE(delete_secret(store, "backend_user_id"));
    EXPECT_EQ(*local_vault_key_name(store), "local_vault_key");

    // The error must come through: falling back to the plain name would pick the signed-out user's
    // key.
    store.fail_with("locked");
    auto name = local_vault_key_name(store);
    ASSERT_FALSE(name);
    EXPECT_EQ(name.error(), "locked");
}

}  // namespace
