// Changing the lock policy and the secret of a stored login, locked or unlocked.

#include <gtest/gtest.h>

#include "app/session/lock_status.h"
#include "base/base64.h"
#include "lock/policy_seal.h"
#include "lock_fixture.h"

namespace zimo {
namespace {

using test::device_token;
using test::key_filled;
using test::kOtherPin;
using test::kPin;
using test::LockApp;
using test::make_vault;

// The data key every vault here is made with. policy_mac_ok checks the policy seal against it, and
// TheQuickKeyFollowsThePolicy expects its base64 form as the quick key.
const Key32 kDek = key_filled(8);

// Builds the arguments of set_lock_policy: the secret that authorizes the change and the policy,
// which may be an object, an array or anything else to be refused.
Json set_policy(const std::string& secret, Json policy) {
  return Json{{"secret", secret}, {"policy", std::move(policy)}};
}

Json change(const std::string& old_secret, const std::string& new_secret) {
  return Json{{"oldSecret", old_secret}, {"newSecret", new_secret}};
}

// Every case gives a wrong secret. The attempts stay empty, so each policy is refused before the
// secret is checked. Nothing is written or sent either.
TEST(SetLockPolicy, RefusedPoliciesNeverCountAWrongEntry) {
  struct Case {
    Json policy;
    std::string error;
  } cases[] = {
      {{{"idleMin", 10}}, "auto-lock must be off, 5, 15, 30 or 60 minutes"},
      {{{"idleMin", 5}, {"touchId", true}}, "Touch ID isn't available on this Mac"},
      {{{"idleMin", "5"}},
       "invalid args `policy` for command `set_lock_policy`: "},  // the reader's own words follow
      {nullptr, "invalid args `policy` for command `set_lock_policy`: "},
  };
  for (const Case& c : cases) {
    LockApp t;
    t.install(make_vault(kPin, kDek));
    // Counted after install, so the writes install makes itself are left out.
    const int writes = t.keychain.writes;
    Reply r = t.call("set_lock_policy", set_policy(kOtherPin, c.policy));
    ASSERT_FALSE(r.has_value());
    EXPECT_TRUE(r.error().starts_with(c.error)) << r.error();
    EXPECT_EQ(t.attempts(), Attempts{});
    EXPECT_EQ(t.keychain.writes, writes);
    EXPECT_TRUE(t.shell.events().empty());
  }
}

// Keys left out of the request fall back to the Policy defaults, not to the stored values. The
// vault had gateViews true and idleMin 30, and only idleMin 5 is sent, so gateViews returns to its
// default.
TEST(SetLockPolicy, StoresTheGivenKeysAndDefaultsForTheRest) {
  LockApp t;
  Policy before;
  before.gateViews = true;
  before.idleMin = 30;
  t.install(make_vault(kPin, kDek, before));
  Reply r = t.call("set_lock_policy", set_policy(kPin, {{"idleMin", 5}}));
  ASSERT_TRUE(r.has_value()) << r.error();
  Policy expected;
  expected.idleMin = 5;
  EXPECT_EQ((*r)["policy"], policy_json(expected));
  EXPECT_EQ(t.stored()->policy, expected);
  // The seal is made again with the data key over the new policy, so a later check of the stored
  // mac still passes.
  EXPECT_TRUE(policy_mac_ok(kDek, expected, t.stored()->mac));
  ASSERT_EQ(t.lock_events().size(), 1u);
  EXPECT_EQ(t.lock_events()[0]["why"], nullptr);
  // Locked before, locked after.
  EXPECT_FALSE(t.unlocked());
  EXPECT_EQ((*r)["locked"], true);

  // The array form in key order is read the same way.
  ASSERT_TRUE(t.call("set_lock_policy", set_policy(kPin, {true, false, 60})).has_value());
  // The array's values go to the keys in order. The expected changes show that its second value
  // sets everyTrade to false and its third sets idleMin to 60.
  expected.everyTrade = false;
  expected.idleMin = 60;
  EXPECT_EQ(t.stored()->policy, expected);
}

// with_touch_id makes the touchId policy acceptable. After each step the "quick-key" entry either
// holds the base64 data key or is gone. Each step builds on the policy the previous step stored.
TEST(SetLockPolicy, TheQuickKeyFollowsThePolicy) {
  LockApp t(test::with_touch_id());
  t.install(make_vault(kPin, kDek), kDek);
  const std::string quick = b64_encode(kDek.bytes);
  struct Step {
    Json policy;
    bool kept;
  } steps[] = {
      {{{"onLaunch", false}}, true},
      {{{"onLaunch", true}}, false},
      {{{"touchId", true}}, true},
      {Json::object(), false},
  };
  for (const Step& s : steps) {
    ASSERT_TRUE(t.call("set_lock_policy", set_policy(kPin, s.policy)).has_value());
    EXPECT_EQ(t.keychain.get("quick-key"), s.kept ? std::optional(quick) : std::nullopt)
        << s.policy.dump();
  }
  // No policy change here locks the app, even when the quick key is dropped.
  EXPECT_TRUE(t.unlocked());
}

TEST(SetLockPolicy, OnlyASuccessClearsTampered) {
  LockApp t;
  t.install(make_vault(kPin, kDek));
  // Marks the in-memory state tampered before any call.
  t.lock([](LockState& s) { s.tampered = true; });
  EXPECT_EQ(t.call("set_lock_policy", set_policy(kOtherPin, Json::object())).error(),
            "E_WRONG 9 0");
  EXPECT_TRUE(t.lock([](LockState& s) { return s.tampered; }));
  EXPECT_TRUE(t.lock_events().empty());
  // The refused call still counted one wrong entry while leaving tampered set.
  EXPECT_EQ(t.stored()->attempts.fails, 1u);

  // An empty object stores every default. The reply shows tampered cleared and fails reset to 0,
  // and the seal covers Policy{}.
  Reply r = t.call("set_lock_policy", set_policy(kPin, Json::object()));
  ASSERT_TRUE(r.has_value());
  EXPECT_EQ((*r)["tampered"], false);
  EXPECT_EQ((*r)["fails"], 0);
  EXPECT_TRUE(policy_mac_ok(kDek, Policy{}, t.stored()->mac));

  // A failed write keeps the flag: only a stored policy clears it. Nor is the policy that was
  // not stored kept in memory.
  t.lock([](LockState& s) { s.tampered = true; });
  // Each keychain write now fails with this text, and the command returns it unchanged as its
  // error.
  t.keychain.fail_writes = "keychain: no";
  EXPECT_EQ(t.call("set_lock_policy", set_policy(kPin, {{"idleMin", 0}})).error(), "keychain: no");
  EXPECT_TRUE(t.lock([](LockState& s) { return s.tampered; }));
  // idleMin is still 15, the value from the Policy{} stored by the previous call, not the 0 asked
  // for.
  EXPECT_EQ(t.lock([](LockState& s) { return s.vault->policy.idleMin; }), 15u);

  // Without an installed vault the command answers E_SETUP.
  LockApp none;
  EXPECT_EQ(none.call("set_lock_policy", set_policy(kPin, Json::object())).error(), "E_SETUP");
}

TEST(SetLockPolicy, TheTenthWrongEntryWipes) {
  LockApp t;
  t.install(make_vault(kPin, kDek, {}, device_token()), kDek, device_token());
  // Nine fails already, so the next wrong entry is the tenth.
  t.lock([&](LockState& s) { s.vault->attempts = {9, 0}; });
  EXPECT_EQ(t.call("set_lock_policy", set_policy(kOtherPin, Json::object())).error(), "E_WIPED");
  EXPECT_FALSE(t.keychain.get("vault"));
  EXPECT_FALSE(t.unlocked());
  // The wipe deletes the "vault" entry, locks, and logs the device token out.
  EXPECT_EQ(t.event_names(), (std::vector<std::string>{"linked", "lock"}));
  EXPECT_EQ(t.lock_events()[0]["why"], "wiped");
  EXPECT_EQ(t.logouts, std::vector<std::string>{device_token()});
}

// "1111" is refused before the old secret is checked, so nothing is counted. "24680" passes that
// check, and only then does the wrong old secret count a fail.
TEST(ChangeSecret, TheNewSecretIsCheckedBeforeTheOld) {
  LockApp t;
  t.install(make_vault(kPin, kDek));
  EXPECT_EQ(t.call("change_secret", change(kOtherPin, "1111")).error(),
            "that PIN is too easy to guess — avoid 1111 or 1234-style PINs");
  EXPECT_EQ(t.attempts(), Attempts{});
  EXPECT_EQ(t.call("change_secret", change(kOtherPin, "24680")).error(), "E_WRONG 9 0");
  EXPECT_EQ(t.stored()->attempts.fails, 1u);
  EXPECT_TRUE(t.shell.events().empty());  // no "lock" event in any case
}

TEST(ChangeSecret, OnlyTheOldSecretStopsWorking) {
  const std::string token = device_token('c');
  LockApp t;
  // A cost other than test::kFastKdf, so the change can be seen bringing it to the default.
  VaultFile vault = make_vault(kPin, kDek, {}, token, Kdf{16, 2, 1});
  t.install(vault);
  Reply r = t.call("change_secret", change(kPin, "a new passphrase"));
  ASSERT_TRUE(r.has_value()) << r.error();
  EXPECT_EQ((*r)["kind"], "pass");
  EXPECT_EQ((*r)["locked"], true);
  EXPECT_TRUE(t.shell.events().empty());

  const VaultFile stored = *t.stored();
  EXPECT_EQ(stored.kdf, test::kFastKdf);  // brought to the default cost
  EXPECT_NE(stored.salt, vault.salt);
  // Only the secret's wrapping changes, through a new salt and the default cost. The data key
  // stays the same, so the token seal and policy mac are byte for byte equal.
  EXPECT_EQ(stored.tok, vault.tok);  // the data key stays: token, seal and policy untouched
  EXPECT_EQ(stored.mac, vault.mac);

  EXPECT_EQ(t.call("unlock", {{"secret", kPin}}).error(), "E_WRONG 9 0");
  ASSERT_TRUE(t.call("unlock", {{"secret", "a new passphrase"}}).has_value());
  EXPECT_EQ(t.token(), token);
  EXPECT_EQ(t.lock([](LockState& s) { return *s.dek; }).bytes, kDek.bytes);

  // Unlocked stays unlocked; the same secret again is allowed.
  ASSERT_TRUE(t.call("change_secret", change("a new passphrase", "a new passphrase")).has_value());
  EXPECT_TRUE(t.unlocked());
}

TEST(ChangeSecret, AFailedWriteKeepsTheOldSecret) {
  LockApp t;
  t.install(make_vault(kPin, kDek));
  const VaultFile before = *t.stored();
  t.keychain.fail_writes = "keychain unavailable";
  EXPECT_EQ(t.call("change_secret", change(kPin, kOtherPin)).error(), "keychain unavailable");
  // The failed write leaves both the stored vault and the in-memory copy as they were.
  EXPECT_EQ(t.stored(), before);
  EXPECT_EQ(t.lock([](LockState& s) { return s.vault; }), before);
  // In this run as after a restart: the old secret opens, the new one is a wrong entry.
  t.keychain.fail_writes.reset();
  EXPECT_EQ(t.call("unlock", {{"secret", kOtherPin}}).error(), "E_WRONG 9 0");
  t.clock.advance(1);
  ASSERT_TRUE(t.call("unlock", {{"secret", kPin}}).has_value());
}

}  // namespace
}  // namespace zimo
