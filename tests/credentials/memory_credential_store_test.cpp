/*
 * Checks that a memory store told to fail refuses get, set and remove, even for an entry it does
 * not hold, and works again once the failure is cleared.
 */
#include "platform/credentials/memory_credential_store.hpp"

#include <gtest/gtest.h>

namespace {

TEST(MemoryCredentialStore, LockedStoreFailsInsteadOfAnsweringNoEntry)
{
    platform::credentials::MemoryCredentialStore store;
    ASSERT_TRUE(store.set("s", "a", "value"));
    EXPECT_EQ(*store.get("s", "b"), std::nullopt);

    store.fail_with("The keyring is locked");
    auto value = store.get("s", "b");
    ASSERT_FALSE(value);
    EXPECT_EQ(value.error(), "The keyring is locked");
    EXPECT_FALSE(store.set("s", "a", "other"));
    EXPECT_FALSE(store.remove("s", "a"));

    store.fail_with(std::nullopt);
    // Still the first value: the refused set and remove changed nothing.
    EXPECT_EQ(*store.get("s", "a"), "value");
    ASSERT_TRUE(store.remove("s", "a"));
    EXPECT_EQ(*store.get("s", "a"), std::nullopt);
}

}  // namespace
