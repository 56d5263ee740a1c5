/*
 * Exercises SecretKeychain against a real Secret Service in a private keyring session, and skips
 * when that session's environment variable is absent. The fixture empties every item before each
 * test. The cases then write, read, replace and delete each item, and check that an entry under
 * another service stays separate. They also check that empty and 4096-byte texts come back intact.
 * The last case removes the bus and expects every operation to report the keychain as unavailable
 * rather than the item as missing.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "linux/secret_keychain.h"
#include "lock/keychain_items.h"

namespace zimo {
namespace {

class SecretService : public ::testing::Test {
 protected:
  // Deleting each item first means every test starts with nothing stored, which relies on a delete
  // of a missing item succeeding.
  void SetUp() override {
    if (!std::getenv("ZIMO_KEYCHAIN_SESSION"))
      GTEST_SKIP() << "needs a private keyring session (scripts/test.d/20-keychain.sh)";
    for (auto item : kItems)
      ASSERT_TRUE(keychain_delete(keychain, item));
  }

  static constexpr KeychainItem kItems[] = {KeychainItem::Vault, KeychainItem::QuickKey,
                                            KeychainItem::DeviceToken};
  SecretKeychain keychain;
};

TEST_F(SecretService, WriteReadReplaceDeleteEachItem) {
  for (auto item : kItems) {
    const std::string name(keychain_account(item));
    // keychain_lookup keeps failure apart from absence: the outer result must hold a value, and
    // the inner value must be empty while nothing is stored.
    auto missing = keychain_lookup(keychain, item);
    ASSERT_TRUE(missing) << missing.error();
    EXPECT_FALSE(*missing) << name;

    // The item's account name is appended, so each item's text differs from the others.
    const std::string first = R"({"v":1,"kind":"pin"} )" + name;
    ASSERT_TRUE(keychain_write(keychain, item, first)) << name;
    auto read = keychain_read(keychain, item);
    ASSERT_TRUE(read) << name;
    EXPECT_EQ(read->view(), first);

    // The é checks that non-ASCII bytes are stored and read back unchanged.
    const std::string second = "replaced é " + name;
    ASSERT_TRUE(keychain_write(keychain, item, second)) << name;
    EXPECT_EQ(keychain_read(keychain, item)->view(), second) << name;

    ASSERT_TRUE(keychain_delete(keychain, item));
    EXPECT_FALSE(keychain_read(keychain, item)) << name;
    EXPECT_TRUE(keychain_delete(keychain, item));  // a missing item is no error
  }
}

TEST_F(SecretService, ItemsAreToldApartByServiceAndAccount) {
  ASSERT_TRUE(keychain_write(keychain, KeychainItem::Vault, "ours"));
  // Another service with the account name "vault": deleting our Vault item below must leave this
  // entry readable.
  ASSERT_TRUE(keychain.write("another.app", "vault", "theirs"));
  ASSERT_TRUE(keychain_write(keychain, KeychainItem::QuickKey, "key"));
  EXPECT_EQ(keychain_read(keychain, KeychainItem::Vault)->view(), "ours");
  EXPECT_EQ((*keychain.read("another.app", "vault"))->view(), "theirs");
  ASSERT_TRUE(keychain_delete(keychain, KeychainItem::Vault));
  EXPECT_EQ((*keychain.read("another.app", "vault"))->view(), "theirs");
  EXPECT_EQ(keychain_read(keychain, KeychainItem::QuickKey)->view(), "key");
  // SetUp clears only our own items, so the other service's entry is removed here.
  ASSERT_TRUE(keychain.remove("another.app", "vault"));
  ASSERT_TRUE(keychain_delete(keychain, KeychainItem::QuickKey));
}

TEST_F(SecretService, EmptyAndLongTextsKeepEveryByte) {
  for (const std::string& text : {std::string(), std::string(4096, 'x')}) {
    ASSERT_TRUE(keychain_write(keychain, KeychainItem::Vault, text));
    auto read = keychain_read(keychain, KeychainItem::Vault);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->view(), text);
  }
  ASSERT_TRUE(keychain_delete(keychain, KeychainItem::Vault));
}

// Its own process (each test case runs alone), so no connection is cached from before.
TEST(SecretServiceAway, WithoutABusTheKeychainIsUnavailable) {
  if (!std::getenv("ZIMO_KEYCHAIN_SESSION"))
    GTEST_SKIP() << "needs a private keyring session (scripts/test.d/20-keychain.sh)";
  // Points the session bus at a socket path that does not exist before the keychain is built, so
  // no connection can be made.
  setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/zimo-test-bus", 1);
  SecretKeychain keychain;
  EXPECT_EQ(keychain_write(keychain, KeychainItem::Vault, "x").error(), "keychain unavailable");
  // Out of reach is not the same as missing: every operation says so.
  EXPECT_EQ(keychain_lookup(keychain, KeychainItem::Vault).error(), "keychain unavailable");
  EXPECT_EQ(keychain_delete(keychain, KeychainItem::Vault).error(), "keychain unavailable");
}

}  // namespace
}  // namespace zimo
