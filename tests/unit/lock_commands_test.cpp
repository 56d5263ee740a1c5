// The lock commands through the dispatcher, as the page calls them: setup, unlock with the secret
// and with Touch ID, the back-off and the wipe, and the three small commands.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "app/session/lock_status.h"
#include "base/base64.h"
#include "base/identity.h"
#include "lock/launch.h"
#include "lock/policy_seal.h"
#include "lock/vault_json.h"
#include "lock_fixture.h"

namespace zimo {
namespace {

using test::device_token;
using test::key_filled;
using test::kOtherPin;
using test::kPin;
using test::LockApp;
using test::make_vault;

// The exact refusal for a PIN that passes the length rule but is easy to guess; the first setup
// case expects it for 1234.
const std::string kTooEasy = "that PIN is too easy to guess — avoid 1111 or 1234-style PINs";
// The reason carried by the linked event when the tenth wrong entry wipes the login.
const std::string kWipedWhy =
    "10 wrong PINs — Zimo wiped her saved login. Set a new PIN and connect again (/desktop in "
    "@quillmarbot).";

// Builds {"secret": s}. That is enough for unlock, but it lacks the touchId key that lock_setup
// requires.
Json secret(const std::string& s) {
  return Json{{"secret", s}};
}

// Refused secrets write nothing: no vault in memory, zero keychain writes, no events. 123 fails
// the 4–8 digit rule. Text with non-digits and under 8 characters, including the empty string,
// fails the passphrase rule.
TEST(LockSetup, RefusesAWeakSecretOrASecondSetup) {
  struct Case {
    std::string secret;
    std::string error;
  } cases[] = {
      {"1234", kTooEasy},
      {"123", "a PIN is 4–8 digits (or use a passphrase of 8+ characters)"},
      {"short", "a passphrase is 8–128 characters"},
      {"", "a passphrase is 8–128 characters"},
  };
  for (const Case& c : cases) {
    LockApp t;
    EXPECT_EQ(t.call("lock_setup", {{"secret", c.secret}, {"touchId", false}}).error(), c.error);
    EXPECT_FALSE(t.lock([](LockState& s) { return s.vault.has_value(); }));
    EXPECT_EQ(t.keychain.writes, 0);
    EXPECT_TRUE(t.shell.events().empty());
  }

  LockApp t;
  const VaultFile vault = make_vault(kPin, key_filled(7));
  t.install(vault);
  EXPECT_EQ(t.call("lock_setup", {{"secret", kOtherPin}, {"touchId", false}}).error(),
            "a PIN is already set — change it in Settings");
  // The stored record is compared whole, which shows that a second setup leaves it byte for byte
  // the same.
  EXPECT_EQ(t.stored(), vault);
  EXPECT_TRUE(t.shell.events().empty());

  // The dispatcher checks the arguments before the command runs, and names both the command and
  // the missing key.
  EXPECT_EQ(t.call("lock_setup", secret(kPin)).error(),
            "invalid args `touchId` for command `lock_setup`: command lock_setup missing "
            "required key touchId");
}

// Setup stores a version 1 record with the fast test KDF, no sealed token and zero attempts. It
// leaves the app unlocked, with the data key in memory that verifies the policy MAC. Touch ID is
// asked for, but this app has none, so the policy keeps it off and no quick key is written.
TEST(LockSetup, CreatesAnUnlockedRecordAndDropsTouchIdThisMachineLacks) {
  LockApp t;
  Reply r = t.call("lock_setup", {{"secret", kPin}, {"touchId", true}});
  ASSERT_TRUE(r.has_value()) << r.error();
  EXPECT_EQ((*r)["setup"], false);
  EXPECT_EQ((*r)["locked"], false);
  EXPECT_EQ((*r)["kind"], "pin");
  EXPECT_EQ((*r)["policy"], policy_json(Policy{}));

  auto stored = t.stored();
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored, t.lock([](LockState& s) { return s.vault; }));
  EXPECT_EQ(stored->v, 1);
  EXPECT_EQ(stored->kdf, test::kFastKdf);
  EXPECT_FALSE(stored->tok);
  EXPECT_FALSE(stored->policy.touchId);
  EXPECT_EQ(stored->attempts, Attempts{});
  EXPECT_FALSE(t.keychain.get("quick-key"));
  const Key32 dek = t.lock([](LockState& s) { return *s.dek; });
  EXPECT_TRUE(policy_mac_ok(dek, stored->policy, stored->mac));

  auto events = t.lock_events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]["why"], "setup");
  EXPECT_EQ(t.stream_starts, 0);  // no token, no stream

  // The record opens with the secret after a restart.
  t.lock([&](LockState& s) { s = load_lock_state(t.keychain, t.clock.wall_ms()); });
  ASSERT_TRUE(t.call("unlock", secret(kPin)).has_value());
}

// A secret with non-digits is stored as kind pass. With Touch ID available, the quick-key item
// holds the base64 of the same data key kept in memory.
TEST(LockSetup, TouchIdWhereAvailableKeepsAQuickKeyAndAPassphraseIsPass) {
  LockApp t(test::with_touch_id());
  Reply r = t.call("lock_setup", {{"secret", "correct horse"}, {"touchId", true}});
  ASSERT_TRUE(r.has_value()) << r.error();
  EXPECT_EQ((*r)["kind"], "pass");
  EXPECT_EQ((*r)["policy"]["touchId"], true);
  EXPECT_EQ((*r)["bio"], true);
  const Key32 dek = t.lock([](LockState& s) { return *s.dek; });
  EXPECT_EQ(t.keychain.get("quick-key"), b64_encode(dek.bytes));
}

// Only a waiting token of exact device-token form is sealed into the record and removed from its
// item. That token then sits in memory, one stream starts, and the lock event reports live. A
// longer token or a wrong prefix stays in the keychain, unsealed.
TEST(LockSetup, MovesAPlainTokenOfTheRightFormIntoTheRecord) {
  struct Case {
    std::string waiting;
    bool moved;
  } cases[] = {
      {device_token('q'), true},
      {device_token('q') + "x", false},
      {"abc" + std::string(43, 'q'), false},
  };
  for (const Case& c : cases) {
    LockApp t;
    t.keychain.put("device-token", c.waiting);
    ASSERT_TRUE(t.call("lock_setup", {{"secret", kPin}, {"touchId", false}}).has_value());
    EXPECT_EQ(t.keychain.get("device-token").has_value(), !c.moved) << c.waiting;
    EXPECT_EQ(t.stored()->tok.has_value(), c.moved);
    EXPECT_EQ(t.token(), c.moved ? std::optional(c.waiting) : std::nullopt);
    EXPECT_EQ(t.stream_starts, c.moved ? 1 : 0);
    EXPECT_EQ(t.lock_events().back()["live"], c.moved);
  }
}

TEST(LockSetup, AFailedWriteIsReportedAndChangesNothing) {
  {
    LockApp t;
    t.keychain.put("device-token", device_token());
    t.keychain.fail_writes = "keychain: locked collection";
    EXPECT_EQ(t.call("lock_setup", {{"secret", kPin}, {"touchId", false}}).error(),
              "keychain: locked collection");
    // Nothing was stored, so nothing is claimed: still to be set up, and the waiting token is
    // still there.
    EXPECT_FALSE(t.lock([](LockState& s) { return s.vault.has_value(); }));
    EXPECT_FALSE(t.unlocked());
    EXPECT_EQ(t.call("lock_state").value()["setup"], true);
    EXPECT_EQ(t.keychain.get("device-token"), device_token());
    EXPECT_TRUE(t.shell.events().empty());
    // Once the keychain takes writes again, the setup goes through.
    t.keychain.fail_writes.reset();
    ASSERT_TRUE(t.call("lock_setup", {{"secret", kPin}, {"touchId", false}}).has_value());
    EXPECT_EQ(t.token(), device_token());
  }
  // When only the quick-key write fails, the vault is already stored, yet the app stays locked and
  // the call returns the error.
  LockApp u(test::with_touch_id());
  u.keychain.fail_writes_to["quick-key"] = "keychain unavailable";
  EXPECT_EQ(u.call("lock_setup", {{"secret", kPin}, {"touchId", true}}).error(),
            "keychain unavailable");
  EXPECT_TRUE(u.stored());
  EXPECT_FALSE(u.unlocked());
}

TEST(Unlock, WrongEntriesBackOffAndTheTenthWipes) {
  LockApp t;
  const std::string token = device_token('w');
  t.install(make_vault(kPin, key_filled(3), {}, token), std::nullopt, token);
  // A pending proposal and the starting stream_gen let the test check that the wipe clears
  // proposals and raises the generation once.
  t.core().proposals.with([](auto& p) { p["p1"] = PendingProposal{}; });
  const std::uint64_t gen = t.core().stream_gen.load();

  // Nine wrong entries count the tries left down from 9 to 1. The wait is 0 for the first three,
  // then 30000, 60000, 120000, 300000, 900000 and 1800000 ms.
  const std::string answers[] = {"E_WRONG 9 0",      "E_WRONG 8 0",      "E_WRONG 7 0",
                                 "E_WRONG 6 30000",  "E_WRONG 5 60000",  "E_WRONG 4 120000",
                                 "E_WRONG 3 300000", "E_WRONG 2 900000", "E_WRONG 1 1800000"};
  std::uint32_t fails = 0;
  for (const std::string& answer : answers) {
    EXPECT_EQ(t.call("unlock", secret(kOtherPin)).error(), answer);
    ++fails;
    // The event comes first and carries the new back-off state.
    const Json last = t.lock_events().back();
    EXPECT_EQ(last["fails"], fails);
    EXPECT_EQ(last["why"], nullptr);
    EXPECT_EQ(t.stored()->attempts.fails, fails);
    // Within the wait even the right secret only learns how long is left.
    const std::uint64_t wait = t.attempts().until - t.clock.wall_ms();
    if (wait > 0) {
      t.clock.advance(1000);
      EXPECT_EQ(t.call("unlock", secret(kPin)).error(), fmt::format("E_WAIT {}", wait - 1000));
      t.clock.advance(wait - 1000);
    }
  }
  EXPECT_EQ(t.attempts().fails, 9u);

  // The tenth wrong entry wipes the vault, quick-key and device-token items, and memory keeps
  // neither the vault nor the token.
  EXPECT_EQ(t.call("unlock", secret(kOtherPin)).error(), "E_WIPED");
  for (const char* item : {"vault", "quick-key", "device-token"})
    EXPECT_FALSE(t.keychain.get(item)) << item;
  EXPECT_FALSE(t.lock([](LockState& s) { return s.vault.has_value() || s.token.has_value(); }));
  // The linked event comes just before the final lock event, whose why is wiped and setup true.
  // The token is logged out exactly once.
  auto names = t.event_names();
  ASSERT_GE(names.size(), 2u);
  EXPECT_EQ(names[names.size() - 2], "linked");
  EXPECT_EQ(names.back(), "lock");
  EXPECT_EQ(t.shell.events_named("linked").back(), (Json{{"linked", false}, {"why", kWipedWhy}}));
  EXPECT_EQ(t.lock_events().back()["why"], "wiped");
  EXPECT_EQ(t.lock_events().back()["setup"], true);
  EXPECT_EQ(t.logouts, std::vector<std::string>{token});
  EXPECT_EQ(t.core().stream_gen.load(), gen + 1);
  EXPECT_TRUE(t.core().proposals.with([](auto& p) { return p.empty(); }));
}

// Four fails give a 30000 ms wait. After 10000 ms, a new app with the same wall time and the
// copied vault item is told 20000 ms remain, so the wait comes from the stored until, not from
// memory. Once the wait has passed, the right secret unlocks and resets the stored attempts.
TEST(Unlock, TheBackOffSurvivesARestart) {
  LockApp t;
  t.install(make_vault(kPin, key_filled(3)));
  for (int i = 0; i < 4; ++i)
    (void)t.call("unlock", secret(kOtherPin));
  t.clock.advance(10'000);

  LockApp restarted;
  restarted.clock.wall = t.clock.wall.load();
  restarted.keychain.put("vault", *t.keychain.get("vault"));
  restarted.lock([&](LockState& s) { s = load_lock_state(restarted.keychain, 0); });
  EXPECT_EQ(restarted.call("unlock", secret(kPin)).error(), "E_WAIT 20000");
  restarted.clock.advance(20'000);
  ASSERT_TRUE(restarted.call("unlock", secret(kPin)).has_value());
  EXPECT_EQ(restarted.stored()->attempts, Attempts{});
}

TEST(Unlock, TheRightSecretUnlocksAndStartsTheStreamOnlyForANewToken) {
  const std::string token = device_token('r');
  LockApp t;
  t.install(make_vault(kPin, key_filled(5), {}, token));
  (void)t.call("unlock", secret(kOtherPin));
  // One millisecond suffices because the first wrong entry carries a wait of 0.
  t.clock.advance(1);
  // The right secret resets the stored attempts, opens the sealed token into memory, starts the
  // stream once, and sets last_activity to now.
  Reply r = t.call("unlock", secret(kPin));
  ASSERT_TRUE(r.has_value()) << r.error();
  EXPECT_EQ((*r)["locked"], false);
  EXPECT_EQ((*r)["live"], true);
  EXPECT_EQ((*r)["fails"], 0);
  EXPECT_EQ(t.stored()->attempts, Attempts{});
  EXPECT_EQ(t.token(), token);
  EXPECT_EQ(t.stream_starts, 1);
  EXPECT_EQ(t.lock([](LockState& s) { return s.last_activity; }), t.clock.wall_ms());
  EXPECT_EQ(t.lock_events().back()["why"], nullptr);

  // Locked with the token kept: unlocking again starts nothing new.
  ASSERT_EQ(t.call("lock_now"), Reply(nullptr));
  // lock_now kept the token, so this unlock finds no new token and starts no second stream.
  ASSERT_TRUE(t.call("unlock", secret(kPin)).has_value());
  EXPECT_EQ(t.stream_starts, 1);

  // The empty text is a secret, not a request for Touch ID.
  EXPECT_EQ(t.call("unlock", secret("")).error(), "E_WRONG 9 0");
  // No vault: the secret path answers E_SETUP, and the page is told the state.
  LockApp bare;
  // Even with no vault, unlock sends one lock event so the page learns the state.
  EXPECT_EQ(bare.call("unlock", secret(kPin)).error(), "E_SETUP");
  EXPECT_EQ(bare.lock_events().size(), 1u);
}

// Both unlock and setup report live true when a token ends up in memory.
TEST(Unlock, UnlockAndSetupLeaveTheTokenLive) {
  const std::string token = device_token('s');
  LockApp t;
  t.install(make_vault(kPin, key_filled(6), {}, token));
  Reply r = t.call("unlock", secret(kPin));
  ASSERT_TRUE(r.has_value()) << r.error();
  EXPECT_EQ((*r)["live"], true);

  LockApp fresh;
  fresh.keychain.put("device-token", token);
  Reply setup = fresh.call("lock_setup", Json{{"secret", "2580"}, {"touchId", false}});
  ASSERT_TRUE(setup.has_value()) << setup.error();
  EXPECT_EQ((*setup)["live"], true);
}

// The token was sealed under a different data key, so it fails to open although the secret is
// right. The app stays locked, keeps no data key, and sends one lock event.
TEST(Unlock, ADamagedTokenKeepsTheSystemLocked) {
  LockApp t;
  VaultFile vault = make_vault(kPin, key_filled(5), {}, device_token());
  vault.tok = make_vault(kPin, key_filled(6), {}, device_token()).tok;  // sealed under another key
  t.install(vault);
  EXPECT_EQ(t.call("unlock", secret(kPin)).error(),
            "the saved token is damaged — unlink and connect again");
  EXPECT_FALSE(t.unlocked());
  EXPECT_FALSE(t.has_dek());
  EXPECT_EQ(t.lock_events().size(), 1u);
}

// A LockApp with Touch ID available, policy touchId on, a sealed token, and a quick key that
// matches the vault's data key.
struct TouchIdApp : LockApp {
  TouchIdApp() : LockApp(test::with_touch_id()) {
    clock.hold = true;  // the prompt's deadline must not pass by itself
    Policy p;
    p.touchId = true;
    install(make_vault(kPin, dek, p, device_token('t')));
    keychain.put("quick-key", b64_encode(dek.bytes));
  }
  // Members are initialized before the constructor body runs, so dek already holds its value when
  // install and put use it.
  Key32 dek = key_filled(9);
};

// An unlock without a secret prompts Touch ID with the reason text. Ok unlocks and opens the
// token, UsePin gives E_NEED_PIN, and Failed gives a message. Each case prompts once and sends one
// lock event.
TEST(UnlockTouchId, AnswersOfThePrompt) {
  struct Case {
    TouchIdResult answer;
    std::optional<std::string> error;
  } cases[] = {
      {TouchIdResult::Ok, std::nullopt},
      {TouchIdResult::UsePin, "E_NEED_PIN"},
      {TouchIdResult::Failed, "Touch ID didn't unlock — use your PIN"},
  };
  for (const Case& c : cases) {
    TouchIdApp t;
    t.biometrics.answers = {c.answer};
    Reply r = t.call("unlock", Json{{"secret", nullptr}});
    EXPECT_EQ(r.has_value(), !c.error);
    if (c.error) {
      EXPECT_EQ(r.error(), *c.error);
    }
    EXPECT_EQ(t.unlocked(), !c.error);
    EXPECT_EQ(t.biometrics.reasons, std::vector<std::string>{"unlock Zimo"});
    EXPECT_EQ(t.lock_events().size(), 1u);
    EXPECT_EQ(t.token().has_value(), !c.error);
  }
}

// With touchId off, or with no vault, a secretless unlock answers E_NEED_PIN before any prompt.
// After four wrong entries, Touch ID still unlocks during the 30000 ms wait and leaves the
// attempts in memory and in storage unchanged.
TEST(UnlockTouchId, NeedsThePolicyAndWorksDuringABackOffWithoutTouchingIt) {
  LockApp off;  // Touch ID off in the policy: refused at once, no prompt, no event
  off.install(make_vault(kPin, key_filled(1)));
  EXPECT_EQ(off.call("unlock").error(), "E_NEED_PIN");
  LockApp none;
  EXPECT_EQ(none.call("unlock").error(), "E_NEED_PIN");
  EXPECT_TRUE(off.biometrics.reasons.empty());
  EXPECT_TRUE(off.shell.events().empty());
  EXPECT_TRUE(none.shell.events().empty());

  TouchIdApp t;
  for (int i = 0; i < 4; ++i)
    (void)t.call("unlock", secret(kOtherPin));
  ASSERT_EQ(t.call("unlock", secret(kPin)).error(), "E_WAIT 30000");
  const Attempts during = t.attempts();
  t.biometrics.answers = {TouchIdResult::Ok};
  ASSERT_TRUE(t.call("unlock").has_value());
  EXPECT_TRUE(t.unlocked());
  EXPECT_EQ(t.attempts(), during);
  EXPECT_EQ(t.stored()->attempts, during);
}

// The replaced quick key does not match the vault's data key, so the policy seal fails. The unlock
// is refused, the state is marked tampered, the policy falls back to defaults, and the quick key
// is deleted.
TEST(UnlockTouchId, AReplacedQuickKeyResetsThePolicy) {
  TouchIdApp t;
  t.keychain.put("quick-key", b64_encode(key_filled(4).bytes));
  t.biometrics.answers = {TouchIdResult::Ok};
  EXPECT_EQ(t.call("unlock").error(), "E_NEED_PIN");
  EXPECT_FALSE(t.unlocked());
  const Json last = t.lock_events().back();
  EXPECT_EQ(last["tampered"], true);
  EXPECT_EQ(last["policy"], policy_json(Policy{}));
  EXPECT_FALSE(t.keychain.get("quick-key"));
  EXPECT_EQ(t.stored()->policy, Policy{});

  // The next unlock with the secret finds the seal made under the wrong key and seals again.
  ASSERT_TRUE(t.call("unlock", secret(kPin)).has_value());
  EXPECT_TRUE(policy_mac_ok(t.dek, t.stored()->policy, t.stored()->mac));

  // With no quick key at all, the answer is the same E_NEED_PIN.
  TouchIdApp missing;
  missing.keychain.remove(kBundleId, "quick-key");
  missing.biometrics.answers = {TouchIdResult::Ok};
  EXPECT_EQ(missing.call("unlock").error(), "E_NEED_PIN");
}

TEST(UnlockTouchId, TheStateIsLookedAtAgainAfterThePrompt) {
  struct Case {
    const char* what;
    std::function<void(LockState&)> change;
  } cases[] = {
      {"touchId turned off", [](LockState& s) { s.vault->policy.touchId = false; }},
      {"vault wiped", [](LockState& s) { s.vault.reset(); }},
  };
  // Each change runs while the prompt is up. unlock looks at the state again afterwards and
  // refuses if touchId is now off or the vault is gone.
  for (const Case& c : cases) {
    TouchIdApp t;
    t.biometrics.answers = {TouchIdResult::Ok};
    // Runs while the prompt is up: it would wait forever if the prompt held the lock.
    t.biometrics.on_prompt = [&] { t.lock(c.change); };
    EXPECT_EQ(t.call("unlock").error(), "E_NEED_PIN") << c.what;
    EXPECT_FALSE(t.unlocked());
  }
}

TEST(SmallLockCommands, LockNowActivityAndLockState) {
  LockApp bare;
  EXPECT_EQ(bare.call("lock_now"), Reply(nullptr));
  ASSERT_EQ(bare.lock_events().size(), 1u);
  EXPECT_EQ(bare.lock_events()[0]["why"], "locked");
  // lock_state returns exactly the JSON that lock_status_json builds.
  EXPECT_EQ(bare.call("lock_state"), Reply(lock_status_json(*bare.app)));

  LockApp t;
  const Key32 dek = key_filled(2);
  t.install(make_vault(kPin, dek), dek, device_token());
  t.core().wallet_session.with([](auto& w) { w = WalletSession{SecretString("s"), 9, 9}; });

  // activity moves last_activity to now, 700 ms on, but only while unlocked, as the end of the
  // test shows.
  const std::uint64_t start = t.lock([](LockState& s) { return s.last_activity; });
  t.clock.advance(700);
  EXPECT_EQ(t.call("activity"), Reply(nullptr));
  EXPECT_EQ(t.lock([](LockState& s) { return s.last_activity; }), start + 700);

  // lock_now drops the data key but keeps the token. It ends the wallet session, and wallet_locked
  // with reason locked is sent before the lock event.
  EXPECT_EQ(t.call("lock_now"), Reply(nullptr));
  EXPECT_FALSE(t.unlocked());
  EXPECT_FALSE(t.has_dek());
  EXPECT_EQ(t.token(), device_token());  // a locked system stays linked
  EXPECT_EQ(t.event_names(), (std::vector<std::string>{"wallet_locked", "lock"}));
  EXPECT_EQ(t.shell.events_named("wallet_locked"), std::vector<Json>{"locked"});
  const Json status = t.call("lock_state").value();
  EXPECT_EQ(status["locked"], true);
  EXPECT_EQ(status["live"], true);

  // Activity on the lock screen delays nothing.
  t.clock.advance(700);
  EXPECT_EQ(t.call("activity"), Reply(nullptr));
  EXPECT_EQ(t.lock([](LockState& s) { return s.last_activity; }), start + 700);
}

}  // namespace
}  // namespace zimo
