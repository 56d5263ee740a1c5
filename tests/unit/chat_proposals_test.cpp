// `chat`, `confirm_proposal` and `cancel_proposal` over the fake service, with a recording
// dialog, scripted Touch ID and a fake clock: what is sent, what is refused and in which order.

#include <gtest/gtest.h>

#include "app/session/guards.h"
#include "fake_service.h"
#include "fakes.h"
#include "lock/vault_json.h"
#include "vault_fixture.h"

namespace zimo {
namespace {

using test::FakeService;
using test::ScriptedReply;
using test::TestApp;
using test::TestAppOptions;

// The token the vault holds; chat and proposal requests must carry it as "Bearer " plus this text.
const std::string kToken = test::device_token('c');
// The vault's PIN; "1357" serves below as the wrong one.
const std::string kPin = "2468";
constexpr const char* kChat = "/api/desktop/chat";
// A proposal's endpoint is this prefix followed by its id.
const std::string kProposals = "/api/desktop/proposals/";

// A buy of 0.5 on solana with a green verdict. update(extra, true) merges nested objects, so
// {"intent":{"via":"wallet"}} changes one intent field and keeps the rest.
Json buy_proposal(std::string id, Json extra = Json::object()) {
  Json p = {{"id", std::move(id)},
            {"intent",
             {{"side", "buy"},
              {"chain", "solana"},
              {"symbol", "ABC"},
              {"amount", 0.5},
              {"token", "So1token"},
              {"via", "bot"}}},
            {"card", {{"verdict", "green"}, {"verdictReason", "fine"}}}};
  p.update(extra, true);
  return p;
}

// Each test starts with a fake service, an app pointed at it, and a vault that is stored in the
// keychain and already unlocked in memory.
struct Trade : ::testing::Test {
  FakeService svc;
  std::unique_ptr<TestApp> t;
  Key32 dek = test::key_filled(5);

  void SetUp() override { start(Policy{}); }

  // Replaces the whole app, so a second call drops earlier state and proposals. origin overrides
  // the service address, and touch_id turns on the scripted biometrics.
  void start(Policy policy, bool touch_id = false, std::string origin = {}) {
    t = std::make_unique<TestApp>(
        TestAppOptions{origin.empty() ? svc.origin() : origin, {}, touch_id});
    VaultFile vault = test::make_vault(kPin, dek, policy, kToken);
    t->keychain.put("vault", vault_to_json(vault));
    // The in-memory state mirrors an unlock: same vault, unlocked, the dek and the token set.
    t->core().vault_state.with([&](LockState& s) {
      s.vault = vault;
      s.unlocked = true;
      s.dek = dek;
      s.token = SecretString(kToken);
    });
  }
  // Changes the live vault's policy in memory only; the keychain copy stays as written.
  void set_policy(const std::function<void(Policy&)>& change) {
    t->core().vault_state.with([&](LockState& s) { change(s.vault->policy); });
  }
  // Clears only the unlocked flag and the dek; the token stays in memory, which the cancel test
  // relies on.
  void lock() {
    t->core().vault_state.with([](LockState& s) {
      s.unlocked = false;
      s.dek.reset();
    });
  }
  // Queues one reply for path; the body is sent as compact JSON.
  void script(const std::string& path, int status, Json body) {
    ScriptedReply r;
    r.path = path;
    r.status = status;
    r.body = to_compact(body);
    svc.script(r);
  }
  // The assistant proposes `proposals` in its next reply.
  Reply propose(Json proposals) {
    script(kChat, 200, Json{{"text", "here"}, {"proposals", std::move(proposals)}});
    return t->call("chat", Json{{"messages", Json::array()}});
  }
  Reply confirm(const std::string& id, Json secret = nullptr) {
    return t->call("confirm_proposal", Json{{"id", id}, {"secret", std::move(secret)}});
  }
  std::vector<test::RecordedRequest> sent(const std::string& id) {
    return svc.requests_to(kProposals + id);
  }
  // An id is pending while the core's proposals map still holds it.
  bool pending(const std::string& id) {
    return t->core().proposals.with([&](auto& m) { return m.contains(id); });
  }
  // The vault's count of failed PIN attempts, or 0 when no vault is loaded.
  std::uint32_t fails() {
    return t->core().vault_state.with(
        [](LockState& s) { return s.vault ? s.vault->attempts.fails : 0u; });
  }
};

TEST_F(Trade, ChatSendsTheTrimmedHistoryAndHandsTheReplyBack) {
  // The unknown "extra" field is there to show that the reply is handed back whole.
  Json reply = {{"text", "one idea"},
                {"proposals", {buy_proposal("p-0000001")}},
                {"perpProposals", Json::array()},
                {"extra", {{"kept", true}}}};
  script(kChat, 200, reply);
  Json messages = Json::array();
  // Fourteen turns: 0 to 12 from the user and 13 as system, so both the cap on history and the
  // role filter show in the request.
  for (int i = 0; i < 14; ++i)
    messages.push_back(Json{{"role", i == 13 ? "system" : "user"}, {"text", std::to_string(i)}});
  Json focus = {{"token", "0xabc"}, {"chain", "base"}};
  testing::internal::CaptureStderr();
  Reply r = t->call("chat", Json{{"messages", messages}, {"focus", focus}});
  std::string logged = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(*r, reply);
  // The count is logged to stderr and numbered from 1 within a session.
  EXPECT_EQ(logged, "[zimo] AI call #1 this session (desktop chat → agent)\n");
  EXPECT_EQ(t->core().ai_calls.load(), 1u);

  auto requests = svc.requests_to(kChat);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].header("authorization"), "Bearer " + kToken);
  Json body = Json::parse(requests[0].body);
  EXPECT_EQ(body["focus"], focus);
  ASSERT_EQ(body["messages"].size(), 11u);  // turns 2 to 12: 13 is not a role that is sent
  EXPECT_EQ(body["messages"][0], (Json{{"role", "user"}, {"text", "2"}}));
  EXPECT_TRUE(pending("p-0000001"));
}

TEST_F(Trade, ChatFailures) {
  // Malformed arguments and a failing guard send nothing and count nothing.
  Reply bad = t->call("chat", Json{{"messages", Json::array({7})}});
  ASSERT_FALSE(bad);
  // The parse error names ChatTurn, the type a messages entry must decode to; a bare number fails
  // it.
  EXPECT_NE(bad.error().find("struct ChatTurn"), std::string::npos) << bad.error();
  // Clearing both the in-memory token and the vault's stored one leaves nothing to authenticate
  // with, so the guard refuses before any request.
  t->core().vault_state.with([](LockState& s) {
    s.token.reset();
    s.vault->tok.reset();
  });
  EXPECT_EQ(t->call("chat", Json{{"messages", Json::array()}}),
            std::unexpected(std::string("not connected — press Connect first")));
  EXPECT_EQ(t->core().ai_calls.load(), 0u);
  EXPECT_TRUE(svc.requests_to(kChat).empty());

  // A failure after the guard is counted.
  start(Policy{}, false, "http://127.0.0.1:9");
  testing::internal::CaptureStderr();
  // The connection to this origin fails and gives E_NET, yet the call was already counted because
  // it passed the guard.
  EXPECT_EQ(t->call("chat", Json{{"messages", Json::array()}}),
            std::unexpected(std::string("E_NET")));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[zimo] AI call #1 this session (desktop chat → agent)\n");
  EXPECT_EQ(t->core().ai_calls.load(), 1u);
}

TEST_F(Trade, ChatRejectedTokenUnlinksAndForgetsProposals) {
  ASSERT_TRUE(propose({buy_proposal("p-0000001")}));
  // A 401 returns the body's error text, forgets every stored proposal and emits one "linked"
  // event.
  script(kChat, 401, Json{{"error", "revoked"}});
  EXPECT_EQ(t->call("chat", Json{{"messages", Json::array()}}),
            std::unexpected(std::string("revoked")));
  EXPECT_FALSE(pending("p-0000001"));
  EXPECT_EQ(t->shell.events_named("linked").size(), 1u);
}

TEST_F(Trade, RefusalsComeInTheirOrder) {
  // Three proposals: one signed by the user's own wallet that also needs an override, one that
  // needs an override, and one plain.
  ASSERT_TRUE(propose(
      {buy_proposal("p-own-0001", {{"intent", {{"via", "wallet"}}}, {"needsOverride", true}}),
       buy_proposal("p-danger-01", {{"needsOverride", true}}), buy_proposal("p-good-0001")}));
  lock();
  // An id the core never stored is refused before any lock check, even while locked.
  EXPECT_EQ(confirm("p-invented-1", kPin),
            std::unexpected(
                std::string("that proposal isn't one Zimo sent this session — ask her again")));
  // The own wallet is named before the override.
  EXPECT_EQ(confirm("p-own-0001"),
            std::unexpected(std::string(
                "this trade signs with your own wallet — finish it in the Marlode on 127.0.0.1")));
  EXPECT_EQ(
      confirm("p-danger-01"),
      std::unexpected(std::string("the scanner flags this token DANGER — if you really want it, "
                                  "confirm it in the Marlode with the typed override")));
  // Only the plain proposal gets as far as the lock check.
  EXPECT_EQ(confirm("p-good-0001", kPin), std::unexpected(std::string("E_LOCKED")));
  EXPECT_EQ(fails(), 0u);  // nothing was verified
  EXPECT_TRUE(t->dialogs.shown().empty());
  EXPECT_TRUE(svc.requests_to(kProposals + "p-good-0001").empty());
}

TEST_F(Trade, EveryTradeOffShowsTheDialogAtOnce) {
  // With everyTrade off, confirmation skips the PIN and goes straight to the native dialog.
  start(Policy{.everyTrade = false});
  ASSERT_TRUE(propose({buy_proposal("p-buy-00001")}));
  Reply r = confirm("p-buy-00001", "not-the-pin");  // ignored, never verified
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(fails(), 0u);
  ASSERT_EQ(t->dialogs.shown().size(), 1u);
  // The dialog text is built from the intent and card: side, $symbol, amount in SOL, chain, the
  // wallet it signs from, the token and the verdict reason.
  EXPECT_EQ(
      t->dialogs.shown()[0],
      (test::FakeDialogs::Shown{
          "Confirm trade",
          "Buy $ABC with 0.5 SOL on solana, from your quillmarbot wallet.\n\nToken: So1token\n"
          "Scanner: fine\n\nThis sends the order to your quillmarbot wallet right away. Once "
          "it's sent it can't be cancelled; you can sell afterwards.",
          "Buy now", "Cancel"}));
  auto requests = sent("p-buy-00001");
  ASSERT_EQ(requests.size(), 1u);
  // The confirm request body is only {"action":"confirm"}; the service's reply is what the page
  // gets.
  EXPECT_EQ(Json::parse(requests[0].body), (Json{{"action", "confirm"}}));
  EXPECT_EQ(requests[0].header("authorization"), "Bearer " + kToken);
  EXPECT_EQ((*r)["action"], "confirm");
  EXPECT_FALSE(pending("p-buy-00001"));
}

TEST_F(Trade, ThePinRoad) {
  ASSERT_TRUE(
      propose({buy_proposal("p-sell-0001", {{"intent", {{"side", "sell"}, {"pct", 25}}}})}));
  // Default policy asks for a PIN on every trade, so a confirm without one is sent back to the
  // page.
  EXPECT_EQ(confirm("p-sell-0001"), std::unexpected(std::string("E_NEED_PIN")));

  // A wrong PIN counts, tells the page's lock view, and leaves the entry.
  EXPECT_EQ(confirm("p-sell-0001", "1357"), std::unexpected(std::string("E_WRONG 9 0")));
  EXPECT_EQ(fails(), 1u);
  EXPECT_EQ(t->shell.events_named("lock").size(), 1u);
  EXPECT_TRUE(t->dialogs.shown().empty());

  // Declined: nothing is sent and the entry stays for the next try.
  t->dialogs.answer = false;
  // The PIN is checked before the dialog, so a right PIN resets the fail count even when the
  // dialog is then declined.
  EXPECT_EQ(confirm("p-sell-0001", kPin), Json({{"cancelled", true}}));
  EXPECT_EQ(fails(), 0u);
  EXPECT_EQ(t->dialogs.shown().at(0).ok_text, "Sell now");
  EXPECT_TRUE(sent("p-sell-0001").empty());
  EXPECT_TRUE(pending("p-sell-0001"));

  // A broken connection leaves it too; the next confirmation sends and removes it.
  t->dialogs.answer = true;
  // The reply promises 64 bytes but the connection drops after 4, so the request reached the
  // service and the read fails with E_NET.
  ScriptedReply broken;
  broken.path = kProposals + "p-sell-0001";
  broken.size = 64;
  broken.drop_after = 4;
  svc.script(broken);
  EXPECT_EQ(confirm("p-sell-0001", kPin), std::unexpected(std::string("E_NET")));
  EXPECT_TRUE(pending("p-sell-0001"));
  ASSERT_TRUE(confirm("p-sell-0001", kPin));
  EXPECT_FALSE(pending("p-sell-0001"));
  // Two requests arrived: the broken one and the successful retry.
  EXPECT_EQ(sent("p-sell-0001").size(), 2u);
}

TEST_F(Trade, TheTenthWrongPinWipes) {
  ASSERT_TRUE(propose({buy_proposal("p-buy-00001")}));
  // Nine fails are already recorded; one more wrong PIN removes the vault from the keychain,
  // forgets proposals and emits "linked", all before any dialog.
  t->core().vault_state.with([](LockState& s) { s.vault->attempts = Attempts{9, 0}; });
  EXPECT_EQ(confirm("p-buy-00001", "1357"), std::unexpected(std::string("E_WIPED")));
  EXPECT_FALSE(pending("p-buy-00001"));
  EXPECT_FALSE(t->keychain.get("vault").has_value());
  EXPECT_EQ(t->shell.events_named("linked").size(), 1u);
  EXPECT_TRUE(t->dialogs.shown().empty());
}

TEST_F(Trade, AnIdWithABlankFailsAfterTheDialogAndSendsNothing) {
  start(Policy{.everyTrade = false});
  // Chat stores the id as given; it is checked only when the request path is built, after the
  // dialog, so nothing is sent and the entry stays.
  ASSERT_TRUE(propose({buy_proposal("p with blank")}));
  EXPECT_EQ(confirm("p with blank"), std::unexpected(std::string("bad id")));
  EXPECT_EQ(t->dialogs.shown().size(), 1u);
  EXPECT_TRUE(svc.requests_to(kProposals + "p with blank").empty());
  EXPECT_TRUE(pending("p with blank"));
}

TEST_F(Trade, AReplyThatIsNoObjectStillCountsAsSent) {
  start(Policy{.everyTrade = false});
  ASSERT_TRUE(propose({buy_proposal("p-buy-00001")}));
  // An empty body parses to null, and the proposal is still removed because the request went
  // through.
  ScriptedReply empty;
  empty.path = kProposals + "p-buy-00001";
  empty.body = "";
  svc.script(empty);
  EXPECT_EQ(confirm("p-buy-00001"), Json(nullptr));
  EXPECT_FALSE(pending("p-buy-00001"));
}

TEST_F(Trade, TouchId) {
  start(Policy{.touchId = true}, true);
  t->clock.hold = true;  // the prompt's deadline never passes while it answers
  ASSERT_TRUE(propose({buy_proposal("p-buy-00001"), buy_proposal("p-buy-00002")}));

  // Passed: no dialog at all.
  t->biometrics.answers = {TouchIdResult::Ok};
  // A Touch ID pass replaces both the PIN and the dialog; the prompt's reason names the side in
  // upper case, the symbol and the chain.
  ASSERT_TRUE(confirm("p-buy-00001"));
  EXPECT_EQ(t->biometrics.reasons.at(0), "confirm a trade: BUY $ABC on solana");
  EXPECT_TRUE(t->dialogs.shown().empty());
  EXPECT_EQ(sent("p-buy-00001").size(), 1u);

  // "Use PIN": the page asks for it, and the PIN road then shows the dialog.
  t->biometrics.answers = {TouchIdResult::UsePin};
  EXPECT_EQ(confirm("p-buy-00002"), std::unexpected(std::string("E_NEED_PIN")));
  ASSERT_TRUE(confirm("p-buy-00002", kPin));
  EXPECT_EQ(t->dialogs.shown().size(), 1u);

  // Touch ID turned off while the prompt was up: the pass no longer counts.
  ASSERT_TRUE(propose({buy_proposal("p-buy-00003")}));
  t->biometrics.answers = {TouchIdResult::Ok};
  // on_prompt runs while the prompt is up; policy and lock are read again after it answers, so a
  // change made then wins.
  t->biometrics.on_prompt = [&] { set_policy([](Policy& p) { p.touchId = false; }); };
  EXPECT_EQ(confirm("p-buy-00003"), std::unexpected(std::string("E_NEED_PIN")));
  // Locked while the prompt was up.
  set_policy([](Policy& p) { p.touchId = true; });
  t->biometrics.answers = {TouchIdResult::Ok};
  t->biometrics.on_prompt = [&] { lock(); };
  EXPECT_EQ(confirm("p-buy-00003"), std::unexpected(std::string("E_LOCKED")));
  EXPECT_TRUE(sent("p-buy-00003").empty());
  EXPECT_TRUE(pending("p-buy-00003"));
}

TEST_F(Trade, Cancel) {
  ASSERT_TRUE(propose({buy_proposal("p-buy-00001")}));
  lock();  // the token in memory is all a cancel needs
  // Cancel needs no unlock and no proposal entry; the body is {"action":"cancel"}.
  Reply r = t->call("cancel_proposal", Json{{"id", "p-buy-00001"}});
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(Json::parse(sent("p-buy-00001").at(0).body), (Json{{"action", "cancel"}}));
  EXPECT_FALSE(pending("p-buy-00001"));

  // An id never seen is still sent when well formed; a malformed one never is.
  EXPECT_TRUE(t->call("cancel_proposal", Json{{"id", "never-seen-1"}}));
  EXPECT_EQ(sent("never-seen-1").size(), 1u);
  // Ids that are too short or contain slashes are refused before any request is built.
  EXPECT_EQ(t->call("cancel_proposal", Json{{"id", "short"}}),
            std::unexpected(std::string("bad id")));
  EXPECT_EQ(t->call("cancel_proposal", Json{{"id", "../wallet/withdraw"}}),
            std::unexpected(std::string("bad id")));
  // A 500 maps to E_SERVER instead of the body's error text.
  script(kProposals + "never-seen-2", 500, Json{{"error", "down"}});
  EXPECT_EQ(t->call("cancel_proposal", Json{{"id", "never-seen-2"}}),
            std::unexpected(std::string("E_SERVER")));
}

}  // namespace
}  // namespace zimo
