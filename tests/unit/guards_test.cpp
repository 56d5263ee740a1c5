/*
 * Unit tests for the session guards and status helpers: scalar-value UTF-8 cutting, mapping lock
 * and service errors to page codes, deciding whether the app is linked, the two session guards,
 * the lock-status JSON and the lock event, wallet locking, dropping a rejected token, the vault
 * record's key order, and the status command. Each test builds a fresh TestApp and edits its
 * shared LockState through vault_state.with, which runs a callback on that state. a_vault and
 * set_state build the common shapes. Tests that put keychain items call read_lock_again so the
 * state is reloaded before the guards are asked.
 */
#include <gtest/gtest.h>

#include "app/session/guards.h"
#include "app/session/lock_status.h"
#include "app/session/session_events.h"
#include "base/utf8.h"
#include "fakes.h"
#include "lock/vault_json.h"
#include "lock/vault_store.h"

namespace zimo {
namespace {

using test::TestApp;

// A device token of the accepted form: the lowercase prefix "zdt" and 43 more characters, 46 in
// all. The Linked cases show that one character fewer or more, another prefix, or upper case is
// not linked.
const std::string kToken = "zdt" + std::string(43, 'a');

// Builds a minimal vault record with fixed salt, wrapped-key and MAC text; the salt is 43 'S' plus
// '=', 44 characters. With sealed_token the tok field is set, which is_linked counts as a token
// sealed in the vault. The fields are not real sealed data, so these tests never unlock with a
// secret.
VaultFile a_vault(bool sealed_token = false) {
  VaultFile v;
  v.salt = std::string(43, 'S') + "=";
  v.wdek = "wdek";
  v.mac = "mac";
  if (sealed_token)
    v.tok = "sealed";
  return v;
}

// Replaces the lock state inside one callback, so no guard sees a half-changed state. When
// unlocked it sets dek to a default Key32, and a given token is placed in memory as a
// SecretString. When locked, or with no token, dek and token are left as they were.
void set_state(TestApp& t, std::optional<VaultFile> vault, bool unlocked,
               std::optional<std::string> token) {
  t.core().vault_state.with([&](LockState& s) {
    s.vault = std::move(vault);
    s.unlocked = unlocked;
    if (unlocked)
      s.dek = Key32{};
    if (token)
      s.token = SecretString(*token);
  });
}

// cut_chars counts Unicode scalar values, not bytes. "ééé" with max 2 keeps two two-byte
// characters, 4 bytes. "a€🍌b" with max 3 keeps a, the three-byte euro sign and the four-byte
// banana, 8 bytes. A max of 0 gives the empty string.
TEST(Utf8, CutsByScalarValues) {
  struct Case {
    std::string text;
    std::size_t max;
    std::string expected;
  } cases[] = {
      {"", 3, ""},        {"abc", 3, "abc"}, {"abcd", 3, "abc"}, {"ééé", 2, "éé"},
      {"a€🍌b", 3, "a€🍌"}, {"🍌🍌", 1, "🍌"},    {"x", 0, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(cut_chars(c.text, c.max), c.expected) << c.text;
}

// lock_error_code turns each LockError variant into the code the page reads. Wrong carries the
// tries left and the wait in ms, Wait carries ms, and a message error passes through as its own
// text.
TEST(ErrorCodes, LockErrors) {
  struct Case {
    LockError error;
    std::string text;
  } cases[] = {
      {LockError{LockError::NoVault{}}, "E_SETUP"},
      {LockError{LockError::Locked{}}, "E_LOCKED"},
      {LockError{LockError::NeedPin{}}, "E_NEED_PIN"},
      {LockError{LockError::Wrong{6, 30000}}, "E_WRONG 6 30000"},
      {LockError{LockError::Wrong{0, 0}}, "E_WRONG 0 0"},
      {LockError{LockError::Wait{20000}}, "E_WAIT 20000"},
      {LockError{LockError::Wiped{}}, "E_WIPED"},
      {LockError::message("PIN must be 4 to 8 digits"), "PIN must be 4 to 8 digits"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(lock_error_code(c.error), c.text);
}

// Any 5xx status becomes E_SERVER, even 502 with a specific message, and a network error becomes
// E_NET. Unauthorized errors and non-5xx statuses such as 404, 200 and 499 keep their message
// text.
TEST(ErrorCodes, ServiceErrors) {
  struct Case {
    ApiError error;
    std::string text;
  } cases[] = {
      {ApiError::unauthorized("token revoked"), "token revoked"},
      {ApiError::http("boom", 500), "E_SERVER"},
      {ApiError::http("unavailable", 503), "E_SERVER"},
      {ApiError::http("response too large", 502), "E_SERVER"},
      {ApiError::http("no such token", 404), "no such token"},
      {ApiError::http("response too large", 200), "response too large"},
      {ApiError::http("request failed", 499), "request failed"},
      {ApiError::network("Could not resolve host"), "E_NET"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(api_error_code(c.error), c.text);
}

// Each case uses a fresh app, so no item from an earlier case is still in the keychain. The last
// app shows that a keychain that cannot be read counts as not linked, even though it holds a valid
// token.
TEST(Linked, DeviceTokenItemMustHaveTheTokenForm) {
  struct Case {
    std::string item;
    bool linked;
  } cases[] = {
      {kToken, true},
      {kToken.substr(0, 45), false},
      {kToken + "a", false},
      {"zdx" + kToken.substr(3), false},
      {"ZDT" + kToken.substr(3), false},
      {"", false},
  };
  for (const auto& c : cases) {
    TestApp t;
    t.keychain.put("device-token", c.item);
    t.read_lock_again();
    bool linked = t.core().vault_state.with([&](LockState& s) { return is_linked(s); });
    // The size is streamed instead of the item, so a failure names its case without printing the
    // token text.
    EXPECT_EQ(linked, c.linked) << c.item.size();
  }
  TestApp unreadable;
  unreadable.keychain.put("device-token", kToken);
  unreadable.keychain.fail_reads = true;
  unreadable.read_lock_again();
  EXPECT_FALSE(unreadable.core().vault_state.with([&](LockState& s) { return is_linked(s); }));
}

// is_linked holds with a sealed token and nothing in memory, and with a token in memory even when
// the vault seals none.
TEST(Linked, TokenInMemoryOrSealedInTheVault) {
  TestApp t;
  auto linked = [&] {
    return t.core().vault_state.with([&](LockState& s) { return is_linked(s); });
  };
  EXPECT_FALSE(linked());
  set_state(t, a_vault(/*sealed_token=*/true), false, std::nullopt);
  EXPECT_TRUE(linked());  // locked, token only sealed: still linked
  set_state(t, a_vault(), false, kToken);
  EXPECT_TRUE(linked());
}

TEST(Guards, SessionWithoutAVault) {
  // No vault, no token anywhere: not connected, from both guards.
  TestApp none;
  // Both guards agree here. The next test shows where they differ: only require_session applies
  // gateViews and records activity.
  EXPECT_EQ(session_token(*none.app).error(), kNotConnected);
  EXPECT_EQ(require_session(*none.app).error(), kNotConnected);

  // No vault, but a plain token of the token form waits in the keychain: a PIN comes first.
  TestApp plain;
  plain.keychain.put("device-token", kToken);
  plain.read_lock_again();
  EXPECT_EQ(session_token(*plain.app).error(), kErrSetup);
  EXPECT_EQ(require_session(*plain.app).error(), kErrSetup);
}

TEST(Guards, SessionWithAVault) {
  TestApp t;
  // Locked, token sealed and not in memory.
  set_state(t, a_vault(true), false, std::nullopt);
  EXPECT_EQ(session_token(*t.app).error(), kErrLocked);
  EXPECT_EQ(require_session(*t.app).error(), kErrLocked);

  // Locked, `gateViews` off, token in memory: the views keep working and the idle clock is
  // left alone.
  set_state(t, a_vault(true), false, kToken);
  // last_activity is read before the clock moves, so any update by require_session would show as a
  // change.
  const auto before = t.core().vault_state.with([](LockState& s) { return s.last_activity; });
  t.clock.advance(60'000);
  EXPECT_EQ(require_session(*t.app).value().str(), kToken);
  EXPECT_EQ(t.core().vault_state.with([](LockState& s) { return s.last_activity; }), before);

  // Locked with `gateViews` on: refused, though the token is in memory.
  VaultFile gated = a_vault(true);
  gated.policy.gateViews = true;
  set_state(t, gated, false, kToken);
  EXPECT_EQ(require_session(*t.app).error(), kErrLocked);
  // session_token ignores gateViews and still hands out the in-memory token while locked.
  EXPECT_EQ(session_token(*t.app).value().str(), kToken);

  // Unlocked: the token, and the service work counts as activity.
  set_state(t, gated, true, kToken);
  // The clock moves first, so equality with wall_ms proves last_activity was set by this call.
  t.clock.advance(5'000);
  EXPECT_EQ(require_session(*t.app).value().str(), kToken);
  EXPECT_EQ(t.core().vault_state.with([](LockState& s) { return s.last_activity; }),
            t.clock.wall_ms());
}

TEST(LockStatus, WithoutAVault) {
  TestApp t;
  // With no vault the status reads setup true, locked true, kind null, zero fails and wait, and
  // the default policy. The expected text lists keys alphabetically, so to_compact must write them
  // in that order.
  EXPECT_EQ(to_compact(lock_status_json(*t.app)),
            R"({"bio":false,"fails":0,"kind":null,"live":false,"locked":true,"maxFails":10,)"
            R"("policy":{"everyTrade":true,"gateViews":false,"hideDetails":true,"idleMin":15,)"
            R"("onLaunch":true,"onSleep":true,"touchId":false},"setup":true,"tampered":false,)"
            R"("waitMs":0})");
}

TEST(LockStatus, BackOffCountsDownToZero) {
  TestApp t;
  VaultFile v = a_vault();
  v.kind = SecretKind::Pass;
  // waitMs is until minus the current wall time. With until at now+30000 it reads 30000, then
  // 20000 after 10000 ms, then 0 when the time is reached, and it stays 0 once past rather than
  // going negative.
  v.attempts = Attempts{4, t.clock.wall_ms() + 30'000};
  v.policy.touchId = true;
  set_state(t, v, false, kToken);
  // tampered is set straight on the state, so the status reports the flag as it is held in memory.
  t.core().vault_state.with([](LockState& s) { s.tampered = true; });

  Json status = lock_status_json(*t.app);
  EXPECT_EQ(status["waitMs"], 30'000);
  EXPECT_EQ(status["fails"], 4);
  EXPECT_EQ(status["kind"], "pass");
  EXPECT_EQ(status["live"], true);
  EXPECT_EQ(status["locked"], true);
  EXPECT_EQ(status["setup"], false);
  EXPECT_EQ(status["tampered"], true);
  EXPECT_EQ(status["policy"]["touchId"], true);
  t.clock.advance(10'000);
  EXPECT_EQ(lock_status_json(*t.app)["waitMs"], 20'000);
  t.clock.advance(20'000);
  EXPECT_EQ(lock_status_json(*t.app)["waitMs"], 0);
  t.clock.advance(1);
  EXPECT_EQ(lock_status_json(*t.app)["waitMs"], 0);

  // emit_lock sends the status as a lock event with a why field, which is null when no reason is
  // given.
  emit_lock(*t.app, "locked");
  emit_lock(*t.app, std::nullopt);
  auto events = t.shell.events_named("lock");
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0]["why"], "locked");
  EXPECT_TRUE(events[1]["why"].is_null());
  // why sorts after waitMs, the last status key, so the event text ends with the two of them.
  EXPECT_TRUE(to_compact(events[0]).ends_with(R"("waitMs":0,"why":"locked"})"));
  // A wait from an altered record never shows more than the longest back-off, nor a number the
  // page cannot hold.
  t.core().vault_state.with([](LockState& s) { s.vault->attempts.until = ~std::uint64_t{0}; });
  EXPECT_EQ(lock_status_json(*t.app)["waitMs"], kLastWaitMs);
}

// wallet_lock sends wallet_locked only when a session existed. The first call clears the session,
// so the later wallet_close finds none and only one event is seen. bridge_quotes is still emptied:
// the quote added between the two calls is gone too.
TEST(WalletLock, EmitsOnlyWhenASessionWasOpen) {
  TestApp t;
  t.core().wallet_session.with([](auto& s) { s = WalletSession{SecretString("st"), 1, 1}; });
  t.core().bridge_quotes.with([](auto& q) { q["d1"] = "quote"; });
  wallet_lock(*t.app, "expired");
  t.core().bridge_quotes.with([](auto& q) { q["d2"] = "quote"; });
  EXPECT_TRUE(t.call("wallet_close").value().is_null());
  EXPECT_EQ(t.shell.events_named("wallet_locked"), std::vector<Json>{"expired"});
  EXPECT_TRUE(t.core().bridge_quotes.with([](auto& q) { return q.empty(); }));
  EXPECT_FALSE(t.core().wallet_session.with([](auto& s) { return s.has_value(); }));
}

// unlink_rejected drops the token from memory, from the vault's sealed field and from the
// device-token item. It keeps the vault, its fail count and the unlocked state. It also raises
// stream_gen by one, clears proposals, and sends a linked event carrying false and the reason.
TEST(UnlinkRejected, ForgetsTheTokenEverywhereAndKeepsThePin) {
  TestApp t;
  VaultFile v = a_vault(true);
  v.attempts.fails = 2;
  set_state(t, v, true, kToken);
  t.keychain.put("device-token", kToken);
  t.core().proposals.with([](auto& p) { p["p1"] = PendingProposal{}; });
  const auto gen = t.core().stream_gen.load();

  unlink_rejected(*t.app, "token revoked");

  t.core().vault_state.with([](LockState& s) {
    EXPECT_FALSE(s.token.has_value());
    ASSERT_TRUE(s.vault.has_value());
    EXPECT_FALSE(s.vault->tok.has_value());
    EXPECT_EQ(s.vault->attempts.fails, 2u);
    EXPECT_TRUE(s.unlocked);
  });
  auto stored = t.keychain.get("vault");
  ASSERT_TRUE(stored.has_value());
  // The stored vault text is searched for a null tok, which shows the record was written again
  // without the token.
  EXPECT_NE(stored->find(R"("tok":null)"), std::string::npos);
  EXPECT_FALSE(t.keychain.get("device-token").has_value());
  EXPECT_EQ(t.core().stream_gen.load(), gen + 1);
  EXPECT_TRUE(t.core().proposals.with([](auto& p) { return p.empty(); }));
  EXPECT_EQ(t.shell.events_named("linked"),
            std::vector<Json>{Json::parse(R"({"linked":false,"why":"token revoked"})")});
  EXPECT_FALSE(t.call("status").value()["linked"].get<bool>());

  // A failed vault write changes nothing of the outcome.
  TestApp failing;
  set_state(failing, a_vault(true), true, kToken);
  // fail_writes holds the error text that every keychain write returns.
  failing.keychain.fail_writes = "keychain: locked";
  unlink_rejected(*failing.app, "gone");
  EXPECT_FALSE(failing.core().vault_state.with([](LockState& s) { return s.token.has_value(); }));
  EXPECT_EQ(failing.shell.events_named("linked").size(), 1u);
}

TEST(VaultStore, WritesTheRecordInItsOwnKeyOrder) {
  VaultFile v = a_vault();
  // vault_to_json keeps the record's own key order (v, kind, salt, kdf, wdek, tok, policy, mac,
  // attempts), not the alphabetical order of the status JSON. A record built without a kind is
  // written as pin, with tok null.
  EXPECT_EQ(vault_to_json(v),
            R"({"v":1,"kind":"pin","salt":"SSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSS=",)"
            R"("kdf":{"m":65536,"t":3,"p":1},"wdek":"wdek","tok":null,)"
            R"("policy":{"onLaunch":true,"everyTrade":true,"idleMin":15,"onSleep":true,)"
            R"("gateViews":false,"hideDetails":true,"touchId":false},"mac":"mac",)"
            R"("attempts":{"fails":0,"until":0}})");
  TestApp t;
  // With no vault in the state, save_vault succeeds without writing to the keychain.
  EXPECT_TRUE(save_vault(t.keychain, LockState{}).has_value());
  EXPECT_EQ(t.keychain.writes, 0);
}

TEST(Status, ReportsTheAppState) {
  TestApp t;
  // status combines linked, the lock status, origin, version, the ai call count, the paused flag
  // and prefs.
  Json s = t.call("status").value();
  EXPECT_EQ(s["linked"], false);
  EXPECT_EQ(s["lock"]["setup"], true);
  EXPECT_EQ(s["lock"]["locked"], true);
  EXPECT_EQ(s["origin"], t.app->origin);
  EXPECT_EQ(s["version"], "0.3.1");
  EXPECT_EQ(s["ai"], 0);
  EXPECT_EQ(s["paused"], false);
  EXPECT_EQ(s["prefs"], Json::parse(R"({"calls":false,"clipboard":false})"));
  std::string text = to_compact(s);
  // The compact text starts with ai, linked, lock, which shows that the keys are sorted.
  EXPECT_TRUE(text.starts_with(R"({"ai":0,"linked":false,"lock":{)")) << text;

  // A token is placed and the state reloaded, and the counters and prefs are changed directly; the
  // next status call reflects each change.
  t.keychain.put("device-token", kToken);
  t.read_lock_again();
  t.core().ai_calls = 3;
  t.core().paused = true;
  t.core().prefs.with([](Prefs& p) { p.calls = true; });
  s = t.call("status").value();
  EXPECT_EQ(s["linked"], true);
  EXPECT_EQ(s["ai"], 3);
  EXPECT_EQ(s["paused"], true);
  EXPECT_EQ(s["prefs"]["calls"], true);
}

}  // namespace
}  // namespace zimo
