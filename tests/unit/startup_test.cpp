/*
 * Tests for build_core and read_lock_at_start, which turn what the keychain holds at launch into
 * the first lock state. Each test fills the fake keychain, then start() builds a fresh core
 * against it and runs the start-up read, and lock_of copies the resulting LockState out under its
 * lock. The cases cover vault records that do not parse, the default initial state, unlocking from
 * a quick key whose policy seal checks out, staying locked without a usable key, resetting the
 * policy when the seal fails, a damaged sealed token, and a policy that requires the secret at
 * launch.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/startup.h"
#include "base/base64.h"
#include "fakes.h"
#include "lock/policy_seal.h"
#include "lock/vault_json.h"
#include "vault_fixture.h"

namespace zimo {
namespace {

using test::device_token;
using test::key_filled;
using test::make_vault;

// The platform as start-up sees it; the keychain is filled before `build_core` runs.
class Startup : public ::testing::Test {
 protected:
  // value() throws if build_core fails, failing the test; read_lock_at_start's result is dropped
  // because the tests judge it only by the state it leaves in the core.
  std::shared_ptr<Core> start() {
    auto core = build_core(platform, "http://127.0.0.1:9").value();
    (void)read_lock_at_start(*core, platform);
    return core;
  }

  void put_vault(const VaultFile& v) { keychain.put("vault", vault_to_json(v)); }
  // The quick key is stored as base64 of its bytes, the form start-up decodes.
  void put_quick_key(const Key32& k) { keychain.put("quick-key", b64_encode(k.bytes)); }

  // Returns a copy taken under the lock, so assertions run without holding it.
  LockState lock_of(Core& core) {
    return core.vault_state.with([](LockState& s) { return s; });
  }

  test::FakeClock clock;
  test::FakeKeychain keychain;
  test::FakeBiometrics biometrics;
  test::FakeDialogs dialogs;
  test::FakeNotifier notifier;
  test::FakePasteboard pasteboard;
  test::FakeScreenLock screen_lock;
  test::FakeUrlOpener url_opener;
  test::FakeShell shell;
  test::FakeMenus menus;
  Platform platform{keychain,    biometrics, dialogs, notifier, pasteboard,
                    screen_lock, url_opener, shell,   clock,    menus};
  // The data key every vault here is sealed with; key_filled sets each byte to the given value.
  Key32 dek = key_filled(0x33);
  // With onLaunch off, start-up is allowed to unlock from the quick key; the last test uses a
  // policy that leaves it at its default.
  const Policy launch_unlock{.onLaunch = false};
};

TEST_F(Startup, ARecordThatDoesNotReadCountsAsNoVaultAndIsLeftAlone) {
  const std::string valid = vault_to_json(make_vault("2468", dek));
  // Four records that do not read: not JSON, JSON lacking the vault fields, a valid vault with
  // trailing text, and an array.
  for (const std::string& text :
       {std::string("not json"), std::string(R"({"v":1})"), valid + " x", std::string("[]")}) {
    keychain.put("vault", text);
    // The counters are reset after the put so only writes and removes made by start-up count.
    keychain.writes = keychain.removes = 0;
    auto core = start();
    LockState s = lock_of(*core);
    EXPECT_FALSE(s.vault) << text;
    EXPECT_FALSE(s.unlocked);
    EXPECT_EQ(*keychain.get("vault"), text);
    // An unreadable record is neither rewritten nor removed.
    EXPECT_EQ(keychain.writes + keychain.removes, 0);
  }
  // A keychain that cannot be read is not an empty one: no vault, but not known to have none.
  keychain.fail_reads = true;
  keychain.put("vault", valid);
  LockState unread = lock_of(*start());
  EXPECT_FALSE(unread.vault);
  // vault_unread is what tells a failed read apart from a keychain with no vault.
  EXPECT_TRUE(unread.vault_unread);
  EXPECT_EQ(*keychain.get("vault"), valid);
}

TEST_F(Startup, InitialLockState) {
  auto core = start();
  LockState s = lock_of(*core);
  // Last activity starts at the clock's wall time at start-up.
  EXPECT_EQ(s.last_activity, clock.wall_ms());
  EXPECT_EQ(s.kdf_default, (Kdf{65536, 3, 1}));
  EXPECT_FALSE(s.vault || s.token || s.dek || s.unlocked || s.tampered);
  EXPECT_FALSE(core->bio_available);
  biometrics.is_available = true;
  // Biometric availability is read when the core is built, so a new core is needed to see the
  // change.
  EXPECT_TRUE(start()->bio_available);
}

TEST_F(Startup, UnlocksWithAQuickKeyWhoseSealHolds) {
  put_vault(make_vault("2468", dek, launch_unlock, device_token()));
  put_quick_key(dek);
  LockState s = lock_of(*start());
  EXPECT_TRUE(s.unlocked);
  EXPECT_EQ(s.dek->bytes, dek.bytes);
  EXPECT_EQ(s.token->view(), device_token());
  EXPECT_FALSE(s.tampered);

  // Without a sealed token it starts unlocked with no token in memory.
  put_vault(make_vault("2468", dek, launch_unlock));
  // The quick key put earlier is still in the keychain, so only the missing sealed token differs.
  s = lock_of(*start());
  EXPECT_TRUE(s.unlocked);
  EXPECT_FALSE(s.token);
}

TEST_F(Startup, StaysLockedWithoutAUsableQuickKey) {
  put_vault(make_vault("2468", dek, launch_unlock, device_token()));
  // No key, a value that is not base64 of a key, and 31 bytes, one short of a Key32; each put
  // overwrites the previous one.
  for (const std::optional<std::string>& item :
       {std::optional<std::string>(), std::optional<std::string>("short"),
        std::optional<std::string>(b64_encode(std::vector<std::uint8_t>(31, 0x33)))}) {
    if (item)
      keychain.put("quick-key", *item);
    LockState s = lock_of(*start());
    EXPECT_TRUE(s.vault);
    // A vault is still loaded: only the unlock is skipped, and a missing key is not treated as
    // tampering.
    EXPECT_FALSE(s.unlocked || s.tampered);
  }
}

TEST_F(Startup, ASealThatFailsResetsThePolicy) {
  // The policy was edited outside the system; or the quick key is not the data key.
  for (bool edited : {true, false}) {
    VaultFile v = make_vault("2468", dek, launch_unlock);
    Key32 quick = dek;
    if (edited)
      v.policy.idleMin = 0;
    else
      quick = key_filled(0x44);
    put_vault(v);
    put_quick_key(quick);
    LockState s = lock_of(*start());
    EXPECT_FALSE(s.unlocked) << edited;
    EXPECT_TRUE(s.tampered);
    // On a failed seal the policy is reset to the default, resealed under the quick key, written
    // back to the keychain, and the quick key is removed.
    EXPECT_EQ(s.vault->policy, Policy{});
    auto stored = vault_from_json(*keychain.get("vault"));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->policy, Policy{});
    EXPECT_TRUE(policy_mac_ok(quick, Policy{}, stored->mac));
    EXPECT_FALSE(keychain.get("quick-key"));
  }
}

TEST_F(Startup, ADamagedTokenLeavesItLocked) {
  VaultFile v = make_vault("2468", dek, launch_unlock, device_token());
  // Cutting the first four characters damages the sealed token so it no longer opens under the
  // right key, and start-up keeps nothing it unsealed.
  v.tok = v.tok->substr(4);
  put_vault(v);
  put_quick_key(dek);
  LockState s = lock_of(*start());
  EXPECT_FALSE(s.unlocked || s.dek || s.token);
}

TEST_F(Startup, WithTheSecretRequiredAtLaunchTheQuickKeyIsNotTouched) {
  put_vault(make_vault("2468", dek, Policy{.touchId = true}));
  // A value that would fail to decode; it survives because start-up never reads the quick key
  // here.
  keychain.put("quick-key", "not even base64");
  keychain.writes = keychain.removes = 0;
  LockState s = lock_of(*start());
  EXPECT_TRUE(s.vault);
  EXPECT_FALSE(s.unlocked || s.tampered);
  EXPECT_EQ(*keychain.get("quick-key"), "not even base64");
  EXPECT_EQ(keychain.writes + keychain.removes, 0);
}

}  // namespace
}  // namespace zimo
