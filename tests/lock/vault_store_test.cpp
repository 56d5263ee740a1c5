/*
 * Tests how the lock state is kept in a fake keychain. save_vault writes the vault JSON under
 * "vault" only when the state holds a vault. sync_quick_key stores the dek as base64 under
 * "quick-key" only while the policy calls for it, and deletes the entry otherwise. read_quick_key
 * accepts only an exact base64 encoding of 32 bytes. Keychain write failures come back as the
 * call's error text, unchanged.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/base64.h"
#include "lock/vault_json.h"
#include "lock/vault_store.h"
#include "platform_fakes.h"
#include "vault_fixture.h"

namespace zimo {
namespace {

using test::FakeKeychain;
using test::key_filled;

TEST(SaveVault, WritesTheWholeRecordOrNothing) {
  FakeKeychain keychain;
  LockState state;
  // An empty LockState saves successfully with zero keychain writes and leaves no vault entry.
  ASSERT_TRUE(save_vault(keychain, state));
  EXPECT_EQ(keychain.writes, 0);
  EXPECT_FALSE(keychain.get("vault"));

  state.vault = test::make_vault("2468", key_filled(1));
  ASSERT_TRUE(save_vault(keychain, state));
  EXPECT_EQ(*keychain.get("vault"), vault_to_json(*state.vault));

  keychain.fail_writes = "keychain: the collection is locked";
  EXPECT_EQ(save_vault(keychain, state).error(), "keychain: the collection is locked");
}

TEST(QuickKey, ExistsExactlyWhileTouchIdOrTheLaunchUnlockIsWanted) {
  const Key32 dek = key_filled(0x11);
  struct Case {
    bool touch_id, on_launch, stored;
  };
  // The quick key is kept in every case except touchId off with onLaunch on. Where it is kept, the
  // stale "old" value is replaced by the dek's base64; otherwise the entry is removed.
  for (auto [touch_id, on_launch, stored] : std::vector<Case>{
           {false, true, false}, {true, true, true}, {false, false, true}, {true, false, true}}) {
    FakeKeychain keychain;
    keychain.put("quick-key", "old");
    LockState state;
    state.vault = VaultFile{};
    state.vault->policy.touchId = touch_id;
    state.vault->policy.onLaunch = on_launch;
    ASSERT_TRUE(sync_quick_key(keychain, state, dek));
    EXPECT_EQ(keychain.get("quick-key").has_value(), stored) << touch_id << on_launch;
    if (stored) {
      EXPECT_EQ(*keychain.get("quick-key"), b64_encode(dek.bytes));
    }
  }
  // No vault: no quick key.
  FakeKeychain keychain;
  keychain.put("quick-key", "old");
  ASSERT_TRUE(sync_quick_key(keychain, LockState{}, dek));
  EXPECT_FALSE(keychain.get("quick-key"));
}

TEST(QuickKey, AWriteFailureIsReturned) {
  FakeKeychain keychain;
  keychain.fail_writes_to["quick-key"] = "keychain unavailable";
  LockState state;
  state.vault = VaultFile{};
  state.vault->policy.onLaunch = false;
  EXPECT_EQ(sync_quick_key(keychain, state, key_filled(1)).error(), "keychain unavailable");
}

// Refused inputs are 31 or 33 bytes, dropped padding, a trailing newline and an empty string. A
// missing entry or a failing keychain read also gives no key.
TEST(QuickKey, OnlyCanonicalBase64OfThirtyTwoBytesReads) {
  const Key32 dek = key_filled(0x5c);
  const std::string good = b64_encode(dek.bytes);
  const std::vector<std::pair<std::string, bool>> cases = {
      {good, true},
      {b64_encode(std::vector<std::uint8_t>(31, 0x5c)), false},
      {b64_encode(std::vector<std::uint8_t>(33, 0x5c)), false},
      {good.substr(0, good.size() - 1), false},  // padding dropped
      {good + "\n", false},
      {"", false},
  };
  for (const auto& [text, ok] : cases) {
    FakeKeychain keychain;
    keychain.put("quick-key", text);
    auto key = read_quick_key(keychain);
    EXPECT_EQ(key.has_value(), ok) << text;
    if (key) {
      EXPECT_EQ(key->bytes, dek.bytes);
    }
  }
  FakeKeychain missing;
  EXPECT_FALSE(read_quick_key(missing));
  FakeKeychain unreadable;
  unreadable.put("quick-key", good);
  unreadable.fail_reads = true;
  EXPECT_FALSE(read_quick_key(unreadable));
}

}  // namespace
}  // namespace zimo
