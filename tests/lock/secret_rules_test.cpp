#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "base/base64.h"
#include "lock/kdf.h"
#include "lock/keychain_items.h"
#include "lock/launch.h"
#include "lock/policy_seal.h"
#include "lock/sealed_value.h"
#include "lock/secret_rules.h"
#include "lock/vault_json.h"
#include "lock/vault_store.h"
#include "platform_fakes.h"
#include "vault_fixture.h"

namespace zimo {
namespace {

using test::device_token;
using test::FakeClock;
using test::FakeKeychain;
using test::key_filled;
using test::make_vault;

std::string message_of(const LockError& e) {
  auto* m = std::get_if<LockError::Message>(&e.kind);
  return m ? m->text : "<not a message>";
}

TEST(ValidateSecret, KindsAndMessages) {
  const std::string easy = "that PIN is too easy to guess — avoid 1111 or 1234-style PINs";
  const std::string pin_len = "a PIN is 4–8 digits (or use a passphrase of 8+ characters)";
  const std::string pass_len = "a passphrase is 8–128 characters";
  const std::string control = "no control characters, please";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"1357", "pin"},
      {"1212", "pin"},
      {"8901", "pin"},
      {"2580", "pin"},
      {"13572468", "pin"},
      {"1234", easy},
      {"4321", easy},
      {"1111", easy},
      {"0123", easy},
      {"9876", easy},
      {"45678", easy},
      {"123", pin_len},
      {"123456789", pin_len},
      {"", pass_len},
      {"1234 5678", "pass"},
      {"short", pass_len},
      {"seven c", pass_len},
      {"eight ch", "pass"},
      {std::string(128, 'x'), "pass"},
      {std::string(129, 'x'), pass_len},
      {"tab\there", control},
      {"del\x7fhere", control},
      {"c1 \xC2\x85 here", control},           // U+0085
      {"nbsp\xC2\xA0here", "pass"},            // U+00A0
      {"\xC3\xA9\xC3\xA9\xC3\xA9", pass_len},  // 3 characters, 6 bytes
      // 128 two-byte characters pass, 129 do not: characters, not bytes, count.
      {[] {
         std::string s;
         for (int i = 0; i < 128; ++i)
           s += "\xC3\xA9";
         return s;
       }(),
       "pass"},
      {[] {
         std::string s;
         for (int i = 0; i < 129; ++i)
           s += "\xC3\xA9";
         return s;
       }(),
       pass_len},
  };
  for (const auto& [secret, want] : cases) {
    auto kind = validate_secret(secret);
    if (want == "pin" || want == "pass") {
      ASSERT_TRUE(kind) << secret << ": " << message_of(kind.error());
      EXPECT_EQ(kind_name(*kind), want) << secret;
    } else {
      ASSERT_FALSE(kind) << secret;
      EXPECT_EQ(message_of(kind.error()), want) << secret;
    }
  }
}

// A stored record opened by "2468" (token sealed in) and the lock state loaded from it.
class LockFixture : public ::testing::Test {
 protected:
  void SetUp() override { store(make_vault("2468", dek, Policy{}, device_token())); }

  void store(const VaultFile& v) {
    state = LockState{};
    state.vault = v;
    state.kdf_default = test::kFastKdf;
    ASSERT_TRUE(save_vault(keychain, state));
  }

  // The record as the keychain holds it now.
  std::optional<VaultFile> stored() {
    auto text = keychain.get("vault");
    if (!text)
      return std::nullopt;
    auto v = vault_from_json(*text);
    return v ? std::optional(*v) : std::nullopt;
  }

  std::expected<Key32, LockError> verify(const std::string& secret) {
    return verify_secret(keychain, state, secret, clock.wall_ms());
  }

  FakeKeychain keychain;
  FakeClock clock;
  Key32 dek = key_filled(0x42);
  LockState state;
};

TEST_F(LockFixture, BackOffThroughTenWrongEntries) {
  struct Step {
    std::uint32_t tries_left;
    std::uint64_t wait;
  };
  const std::vector<Step> table = {{9, 0},      {8, 0},      {7, 0},      {6, 30000},  {5, 60000},
                                   {4, 120000}, {3, 300000}, {2, 900000}, {1, 1800000}};
  for (std::size_t k = 0; k < table.size(); ++k) {
    auto r = verify("0000");
    ASSERT_FALSE(r);
    auto* wrong = std::get_if<LockError::Wrong>(&r.error().kind);
    ASSERT_NE(wrong, nullptr) << "entry " << k + 1;
    EXPECT_EQ(wrong->tries_left, table[k].tries_left) << "entry " << k + 1;
    EXPECT_EQ(wrong->wait_ms, table[k].wait) << "entry " << k + 1;
    // Each wrong entry is written at once.
    EXPECT_EQ(stored()->attempts,
              (Attempts{static_cast<std::uint32_t>(k + 1), clock.wall_ms() + table[k].wait}));
    if (table[k].wait > 0) {
      // Within the wait, even the right secret only learns how long is left.
      clock.advance(table[k].wait - 1);
      auto early = verify("2468");
      ASSERT_FALSE(early);
      auto* wait = std::get_if<LockError::Wait>(&early.error().kind);
      ASSERT_NE(wait, nullptr);
      EXPECT_EQ(wait->ms, 1u);
      clock.advance(1);
    }
  }
  // The tenth wrong entry in a row wipes the login.
  state.token = SecretString(device_token());
  auto last = verify("0000");
  ASSERT_FALSE(last);
  EXPECT_TRUE(std::holds_alternative<LockError::Wiped>(last.error().kind));
  EXPECT_FALSE(state.vault);
  EXPECT_FALSE(state.token);
  EXPECT_FALSE(state.unlocked);
  EXPECT_FALSE(keychain.get("vault"));
  // Afterwards there is nothing to check against.
  EXPECT_TRUE(std::holds_alternative<LockError::NoVault>(verify("2468").error().kind));
}

TEST_F(LockFixture, TheWaitIsTestedBeforeAnyDerivation) {
  state.vault->attempts = Attempts{3, clock.wall_ms() + 30000};
  // A salt that cannot decode would answer "vault damaged" if the derivation were reached.
  state.vault->salt = "!!";
  auto r = verify("2468");
  ASSERT_FALSE(r);
  EXPECT_EQ(std::get<LockError::Wait>(r.error().kind).ms, 30000u);
  EXPECT_EQ(state.vault->attempts.fails, 3u);
}

TEST_F(LockFixture, CounterSurvivesARestartAndOnlyARightEntryResetsIt) {
  for (int i = 0; i < 4; ++i) {
    ASSERT_FALSE(verify("9999"));
  }
  // A new process reads the counter back from the keychain.
  state = load_lock_state(keychain, clock.wall_ms());
  ASSERT_TRUE(state.vault);
  EXPECT_EQ(state.vault->attempts, (Attempts{4, clock.wall_ms() + 30000}));
  EXPECT_TRUE(std::holds_alternative<LockError::Wait>(verify("2468").error().kind));
  clock.advance(30000);
  const int writes = keychain.writes;
  auto right = verify("2468");
  ASSERT_TRUE(right);
  EXPECT_EQ(right->bytes, dek.bytes);
  EXPECT_EQ(state.vault->attempts, Attempts{});
  EXPECT_EQ(stored()->attempts, Attempts{});
  EXPECT_EQ(keychain.writes, writes + 1);
  // With nothing to reset, a right entry writes nothing.
  ASSERT_TRUE(verify("2468"));
  EXPECT_EQ(keychain.writes, writes + 1);
}

TEST_F(LockFixture, DamagedRecordsAndRefusedCosts) {
  // A salt that is not base64 and a cost Argon2id refuses never count as wrong entries.
  state.vault->salt = "not base64";
  EXPECT_EQ(message_of(verify("2468").error()), "vault damaged");
  store(make_vault("2468", dek));
  state.vault->kdf.m = 1;
  EXPECT_EQ(message_of(verify("2468").error()), "Memory cost is too small");
  EXPECT_EQ(state.vault->attempts, Attempts{});
  // Costs far above any this system writes are refused before Argon2id runs: a pass count near
  // 2^32 would hold the vault lock for ever, 2 GiB would take seconds and count as wrong.
  for (const Kdf& kdf : {Kdf{(1u << 20) + 1, 1, 1}, Kdf{2u << 20, 3, 1}, Kdf{8, 17, 1},
                         Kdf{8, 4294967295u, 1}, Kdf{128, 1, 17}}) {
    store(make_vault("2468", dek));
    state.vault->kdf = kdf;
    EXPECT_EQ(message_of(verify("0000").error()), "vault damaged") << kdf.m << " " << kdf.t;
    EXPECT_EQ(state.vault->attempts, Attempts{});
    EXPECT_EQ(stored()->attempts, Attempts{});
  }

  // A damaged `wdek` does count: it cannot be told from a wrong secret.
  store(make_vault("2468", dek));
  state.vault->wdek = state.vault->wdek.substr(0, 40);
  EXPECT_TRUE(std::holds_alternative<LockError::Wrong>(verify("2468").error().kind));
  // So does a `wdek` that opens to another length than a key.
  store(make_vault("2468", dek));
  {
    auto salt = *b64_decode(state.vault->salt);
    auto secret_key = derive_key("2468", salt, state.vault->kdf).value();
    state.vault->wdek =
        seal(secret_key, std::string_view("31 bytes, not quite a key......"), kDataKeyLabel)
            .value();
  }
  EXPECT_TRUE(std::holds_alternative<LockError::Wrong>(verify("2468").error().kind));
}

TEST_F(LockFixture, NoStoredWaitOutlastsTheLongestBackOff) {
  const std::uint64_t now = clock.wall_ms();
  struct Case {
    const char* name;
    std::uint64_t until;
    std::uint64_t wait;
  } cases[] = {
      {"within the longest", now + 900'000, 900'000},
      {"a record from far ahead", std::numeric_limits<std::uint64_t>::max(), kLastWaitMs},
      {"the clock set back a day", now + 86'400'000, kLastWaitMs},
  };
  for (const Case& c : cases) {
    store(make_vault("2468", dek));
    state.vault->attempts = Attempts{5, c.until};
    EXPECT_EQ(std::get<LockError::Wait>(verify("2468").error().kind).ms, c.wait) << c.name;
    clock.advance(c.wait);
    EXPECT_TRUE(verify("2468")) << c.name;
    clock.wall = now;
  }
}

TEST_F(LockFixture, AnOutOfRangeCounterWipesRatherThanWrapping) {
  state.vault->attempts = Attempts{4294967295u, 0};
  EXPECT_TRUE(std::holds_alternative<LockError::Wiped>(verify("0000").error().kind));
}

TEST_F(LockFixture, FailedKeychainWritesLeaveTheCountInMemory) {
  ASSERT_FALSE(verify("0000"));
  ASSERT_FALSE(verify("0000"));
  keychain.fail_writes = "keychain: refused";
  // A count that cannot be stored fails the entry closed with the keychain's error; memory still
  // counts it, back-off included.
  EXPECT_EQ(message_of(verify("0000").error()), "keychain: refused");
  EXPECT_EQ(state.vault->attempts, (Attempts{3, clock.wall_ms()}));
  EXPECT_EQ(message_of(verify("0000").error()), "keychain: refused");
  EXPECT_EQ(state.vault->attempts, (Attempts{4, clock.wall_ms() + 30000}));
  EXPECT_EQ(stored()->attempts.fails, 2u);
  EXPECT_TRUE(std::holds_alternative<LockError::Wait>(verify("2468").error().kind));
  // A right entry still opens; the reset stays in memory until a write succeeds.
  clock.advance(30000);
  ASSERT_TRUE(verify("2468"));
  EXPECT_EQ(state.vault->attempts, Attempts{});
  EXPECT_EQ(stored()->attempts.fails, 2u);
  keychain.fail_writes.reset();
  ASSERT_FALSE(verify("0000"));
  EXPECT_EQ(stored()->attempts, (Attempts{1, clock.wall_ms()}));
}

TEST_F(LockFixture, UnlockingWithTheKeyAloneLeavesTheCounterAlone) {
  // What Touch ID and the launch unlock do: no secret is checked, so nothing is counted or reset.
  const Attempts backing_off{4, clock.wall_ms() + 60000};
  state.vault->attempts = backing_off;
  ASSERT_TRUE(save_vault(keychain, state));
  const int writes = keychain.writes;
  ASSERT_TRUE(finish_unlock(keychain, state, dek, clock.wall_ms()));
  EXPECT_TRUE(state.unlocked);
  EXPECT_EQ(state.vault->attempts, backing_off);
  EXPECT_EQ(keychain.writes, writes);
}

TEST_F(LockFixture, WipeClearsMemoryEvenWhenTheKeychainRefuses) {
  keychain.put("quick-key", "x");
  keychain.put("device-token", device_token());
  state.token = SecretString(device_token());
  state.dek = dek;
  state.unlocked = true;
  state.tampered = true;
  state.last_activity = 77;

  FakeKeychain refusing;
  refusing.put("vault", "v");
  refusing.fail_removes = true;
  LockState copy = state;
  wipe_vault(refusing, copy);
  EXPECT_FALSE(copy.vault || copy.token || copy.dek || copy.unlocked);
  EXPECT_EQ(refusing.removes, 3);

  wipe_vault(keychain, state);
  EXPECT_FALSE(keychain.get("vault") || keychain.get("quick-key") || keychain.get("device-token"));
  EXPECT_FALSE(state.vault || state.token || state.dek || state.unlocked);
  // What the wipe leaves alone.
  EXPECT_TRUE(state.tampered);
  EXPECT_EQ(state.last_activity, 77u);
  EXPECT_EQ(state.kdf_default, test::kFastKdf);
}

TEST_F(LockFixture, FinishUnlockOpensTheToken) {
  ASSERT_TRUE(finish_unlock(keychain, state, dek, 1234));
  EXPECT_TRUE(state.unlocked);
  EXPECT_EQ(state.dek->bytes, dek.bytes);
  EXPECT_EQ(state.token->view(), device_token());
  EXPECT_EQ(state.last_activity, 1234u);
  EXPECT_FALSE(state.tampered);

  // A token held before is replaced by the sealed one.
  state.token = SecretString(device_token('b'));
  ASSERT_TRUE(finish_unlock(keychain, state, dek, 1300));
  EXPECT_EQ(state.token->view(), device_token());
}

TEST_F(LockFixture, FinishUnlockWithAnOddToken) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"damaged", ""},
      {"not utf-8", "\xff\xfe token"},
      {"other length", "zdtshort"},
      {"other prefix", "xx_" + std::string(43, 'a')},
  };
  for (const auto& [name, plain] : cases) {
    LockState s = state;
    s.token = SecretString(device_token('c'));
    s.vault->tok =
        name == "damaged" ? s.vault->tok->substr(4) : seal(dek, plain, kTokenLabel).value();
    auto r = finish_unlock(keychain, s, dek, 99);
    if (name == "damaged" || name == "not utf-8") {
      ASSERT_FALSE(r) << name;
      EXPECT_EQ(message_of(r.error()), name == "damaged"
                                           ? "the saved token is damaged — unlink and connect again"
                                           : "bad token");
      EXPECT_FALSE(s.unlocked || s.dek) << name;
    } else {
      // Dropped without a word: the unlock goes on and the token held stays.
      ASSERT_TRUE(r) << name;
      EXPECT_TRUE(s.unlocked);
    }
    EXPECT_EQ(s.token->view(), device_token('c')) << name;
  }
}

TEST_F(LockFixture, ATamperedPolicyIsResetOnUnlock) {
  // The policy was edited in the keychain: its seal no longer holds.
  state.vault->policy = Policy{.onLaunch = false, .touchId = true};
  keychain.put("quick-key", "stale");
  ASSERT_TRUE(finish_unlock(keychain, state, dek, 5));
  EXPECT_TRUE(state.tampered);
  EXPECT_TRUE(state.unlocked);
  EXPECT_EQ(state.vault->policy, Policy{});
  EXPECT_TRUE(policy_mac_ok(dek, Policy{}, state.vault->mac));
  EXPECT_EQ(stored()->policy, Policy{});
  EXPECT_EQ(stored()->mac, state.vault->mac);
  EXPECT_FALSE(keychain.get("quick-key"));
}

TEST_F(LockFixture, TamperResetIgnoresKeychainFailures) {
  state.vault->policy.idleMin = 60;
  keychain.fail_writes = "keychain: locked";
  keychain.fail_removes = true;
  reset_tampered_policy(keychain, state, dek);
  EXPECT_TRUE(state.tampered);
  EXPECT_EQ(state.vault->policy, Policy{});
  EXPECT_TRUE(policy_mac_ok(dek, Policy{}, state.vault->mac));
}

TEST_F(LockFixture, WithoutAVaultThereIsNothingToOpen) {
  state.vault.reset();
  EXPECT_TRUE(std::holds_alternative<LockError::NoVault>(verify("2468").error().kind));
  EXPECT_TRUE(std::holds_alternative<LockError::NoVault>(
      finish_unlock(keychain, state, dek, 1).error().kind));
}

TEST(VerifySecret, AtTheDefaultCost) {
  FakeKeychain keychain;
  const Key32 dek = key_filled(0x21);
  LockState state;
  state.vault = make_vault("correct horse", dek, Policy{}, std::nullopt, Kdf{65536, 3, 1});
  EXPECT_EQ(verify_secret(keychain, state, "correct horse", 1)->bytes, dek.bytes);
  EXPECT_EQ(
      std::get<LockError::Wrong>(verify_secret(keychain, state, "correct horse ", 1).error().kind)
          .tries_left,
      9u);
}

TEST(ForgetKey, ZeroesTheKeyAndKeepsTheToken) {
  LockState s;
  s.vault = VaultFile{};
  s.dek = key_filled(0xAB);
  s.unlocked = true;
  s.token = SecretString(device_token());
  const auto* storage = reinterpret_cast<const unsigned char*>(&s.dek);
  forget_key(s);
  EXPECT_FALSE(s.unlocked);
  EXPECT_FALSE(s.dek);
  EXPECT_TRUE(s.token);
  for (std::size_t i = 0; i < Key32::size(); ++i)
    EXPECT_EQ(storage[i], 0) << i;
  // Locking what is locked changes nothing.
  forget_key(s);
  EXPECT_FALSE(s.unlocked);
}

TEST(WrongEntryWait, MatchesTheTable) {
  const std::vector<std::uint64_t> want = {0, 0, 0, 30000, 60000, 120000, 300000, 900000, 1800000};
  for (std::uint32_t k = 0; k < want.size(); ++k)
    EXPECT_EQ(wrong_entry_wait_ms(k), want[k]) << k;
}

}  // namespace
}  // namespace zimo
