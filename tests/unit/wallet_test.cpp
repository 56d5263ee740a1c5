// The wallet commands against the fake service, which checks step-up signatures against the
// key the desktop registered.

#include <gtest/gtest.h>

#include <functional>
#include <future>

#include "app/tasks/lock_watcher.h"
#include "fake_service.h"
#include "lock_fixture.h"
#include "service/wallet_key.h"
#include "wait_until.h"

namespace zimo {
namespace {

using test::FakeService;
using test::kPin;
using test::LockApp;
using test::ScriptedReply;
using test::TestAppOptions;

// The data key of the installed vault; the wallet key, and so the public key sent on enable and
// state, is derived from it.
const Key32 kDek = test::key_filled(3);

// Each test begins with a vault sealing the device token installed and unlocked; every command
// goes through the app's dispatch and reaches the fake service over HTTP.
struct Wallet : ::testing::Test {
  FakeService svc;
  LockApp t{TestAppOptions{svc.origin(), {}}};
  Policy policy;

  void SetUp() override { install(); }

  // Reinstalls the vault with the fixture's policy; passing the key leaves it unlocked, passing
  // none leaves it locked.
  void install(bool unlocked = true) {
    t.install(test::make_vault(kPin, kDek, policy, test::device_token()),
              unlocked ? std::optional<Key32>(kDek) : std::nullopt, test::device_token());
  }
  // Scripts one reply for the path; the JSON is written out compact as the raw body.
  void script(std::string path, int status, Json body) {
    ScriptedReply r;
    r.path = std::move(path);
    r.status = status;
    r.body = to_compact(body);
    svc.script(r);
  }
  // Defaults to the fixture PIN; taking Json lets tests send an empty string or null as the
  // secret.
  Reply open(Json secret = kPin) { return t.call("wallet_open", Json{{"secret", secret}}); }
  Reply act(std::string action, Json body = Json::object()) {
    return t.call("wallet_call", Json{{"action", action}, {"body", body}});
  }
  // Copies the core's session out under its lock.
  std::optional<WalletSession> session() {
    return t.core().wallet_session.with([](auto& s) { return s; });
  }
  // Plants a session directly in the core, expiring expires_in ms after now and last used used_ago
  // ms before it; the fake service never issued its token.
  void hold_session(std::uint64_t expires_in, std::uint64_t used_ago) {
    const std::uint64_t now = t.clock.wall;
    t.core().wallet_session.with([&](auto& s) {
      // The token has the prefix and 48-character length that the step-up reply check accepts.
      s = WalletSession{SecretString("zstp_" + std::string(43, 'h')), now + expires_in,
                        now - used_ago};
    });
  }
  // A session the fake service knows.
  void open_session() {
    // A fatal assertion here only leaves this helper, so the calling test goes on after a failed
    // open.
    ASSERT_TRUE(t.call("wallet_enable").has_value());
    auto opened = open();
    ASSERT_TRUE(opened.has_value()) << opened.error();
  }
  std::vector<Json> wallet_locked() { return t.shell.events_named("wallet_locked"); }
  std::size_t sent(const std::string& action) {
    return svc.requests_to("/api/desktop/wallet/" + action).size();
  }
};

TEST_F(Wallet, EnableThenOpenWithThePinThenAct) {
  auto state = t.call("wallet_state");
  ASSERT_TRUE(state.has_value()) << state.error();
  EXPECT_EQ(state->at("enabled"), false);
  EXPECT_EQ(state->at("session"), false);
  ASSERT_TRUE(t.call("wallet_enable").has_value());
  // enable sends the public key derived from the data key, which the service later checks
  // signatures against.
  const std::string pubkey = wallet_pubkey_b64(kDek);
  EXPECT_EQ(svc.requests_to("/api/desktop/wallet/enable").at(0).body,
            to_compact(Json{{"pubkey", pubkey}}));

  auto opened = open();
  ASSERT_TRUE(opened.has_value()) << opened.error();
  const std::uint64_t now = t.clock.wall;
  // The expiry is the local clock plus 300,000 ms, not the service's own expiresAt
  // (StepUpRepliesAreChecked shows that ignored), and idle is 120,000 ms.
  EXPECT_EQ(*opened, (Json{{"expiresAt", now + 300'000}, {"idle", 120'000}, {"open", true}}));
  EXPECT_EQ(svc.requests_to("/api/desktop/wallet/challenge").at(0).body, "{}");
  // The fake records the step-up request as JSON whose "body" field holds the raw request text,
  // which is parsed again to reach the signature.
  auto stepup = svc.requests_to("/api/desktop/wallet/stepup").at(0).json();
  EXPECT_EQ(Json::parse(stepup["body"].get<std::string>()).at("sig").get<std::string>().size(),
            88u);

  state = t.call("wallet_state");
  EXPECT_EQ(state->at("keyMatches"), true);
  EXPECT_EQ(state->at("session"), true);

  auto overview = act("overview");
  ASSERT_TRUE(overview.has_value()) << overview.error();
  EXPECT_TRUE(overview->contains("chains"));
  // The step-up token goes out on the action alone, with the bearer.
  for (const auto& r : svc.requests()) {
    const bool action = r.path == "/api/desktop/wallet/overview";
    EXPECT_EQ(r.header("x-zimo-stepup").empty(), !action) << r.path;
    EXPECT_EQ(r.header("authorization"), "Bearer " + test::device_token()) << r.path;
  }
  // The header sent on the action is exactly the session's token.
  EXPECT_EQ(svc.requests_to("/api/desktop/wallet/overview").at(0).header("x-zimo-stepup"),
            session()->token.str());
}

TEST_F(Wallet, TheKeySurvivesANewPinButNotANewVault) {
  const std::string pubkey = wallet_pubkey_b64(kDek);
  // wallet_state sends the current public key with each call, so the state requests show which key
  // was in use; a new PIN over the same data key keeps it and a vault with another key changes it.
  t.install(test::make_vault("1357", kDek, policy, test::device_token()), kDek,
            test::device_token());
  ASSERT_TRUE(t.call("wallet_state").has_value());
  t.install(test::make_vault(kPin, test::key_filled(4), policy, test::device_token()),
            test::key_filled(4), test::device_token());
  ASSERT_TRUE(t.call("wallet_state").has_value());
  auto sent = svc.requests_to("/api/desktop/wallet/state");
  EXPECT_EQ(Json::parse(sent.at(0).body).at("pubkey"), pubkey);
  EXPECT_NE(Json::parse(sent.at(1).body).at("pubkey"), pubkey);
}

TEST_F(Wallet, OpenRefusalsFromTheLock) {
  ASSERT_TRUE(t.call("wallet_enable").has_value());
  auto wrong = open("1111");
  ASSERT_FALSE(wrong.has_value());
  // A wrong PIN goes through the lock's own attempt counting, so the empty secret after it either
  // counts as another wrong attempt or hits the wait.
  EXPECT_TRUE(wrong.error().starts_with("E_WRONG 9 ")) << wrong.error();
  auto empty = open("");
  ASSERT_FALSE(empty.has_value());
  EXPECT_TRUE(empty.error().starts_with("E_WAIT ") || empty.error().starts_with("E_WRONG 8 "))
      << empty.error();
  // Both failed attempts raised lock events.
  EXPECT_EQ(t.lock_events().size(), 2u);

  // No secret and no Touch ID in the policy: no prompt.
  EXPECT_EQ(t.call("wallet_open", Json::object()), std::unexpected(std::string("E_NEED_PIN")));
  EXPECT_EQ(t.call("wallet_open", Json{{"secret", nullptr}}),
            std::unexpected(std::string("E_NEED_PIN")));
  // Without a secret and with Touch ID off no biometric prompt is made.
  EXPECT_EQ(t.biometrics.answers.size(), 0u);

  install(false);
  // Locked refuses before any challenge is requested and leaves no session.
  EXPECT_EQ(open(), std::unexpected(std::string("E_LOCKED")));
  EXPECT_EQ(sent("challenge"), 0u);
  EXPECT_FALSE(session());
}

TEST_F(Wallet, TouchIdOpensWithTheQuickKeyAndItsRefusalAsksForThePin) {
  // A second app with biometrics available, pointed at the same fake service.
  LockApp bio{[&] {
    auto o = test::with_touch_id();
    o.origin = svc.origin();
    return o;
  }()};
  Policy touch;
  touch.touchId = true;
  bio.install(test::make_vault(kPin, kDek, touch, test::device_token()), kDek,
              test::device_token());
  // The stored quick key the Touch ID path reads once the prompt succeeds.
  bio.keychain.put("quick-key", "AwMDAwMDAwMDAwMDAwMDAwMDAwMDAwMDAwMDAwMDAwM=");
  bio.clock.hold = true;
  ASSERT_TRUE(bio.call("wallet_enable").has_value());

  // The first prompt answers UsePin, which comes back as E_NEED_PIN; the second answers Ok and
  // opens.
  bio.biometrics.answers = {TouchIdResult::UsePin, TouchIdResult::Ok};
  EXPECT_EQ(bio.call("wallet_open", Json::object()), std::unexpected(std::string("E_NEED_PIN")));
  auto opened = bio.call("wallet_open", Json::object());
  ASSERT_TRUE(opened.has_value()) << opened.error();
  EXPECT_EQ(bio.biometrics.reasons.back(), "open your wallet");
}

TEST_F(Wallet, StepUpRepliesAreChecked) {
  ASSERT_TRUE(t.call("wallet_enable").has_value());
  const std::uint64_t now = t.clock.wall;
  const std::string token = "zstp_" + std::string(43, 't');
  struct Case {
    std::string path;
    int status;
    Json reply;
    std::string answer;  // the error, or "" for success
  };
  // A nonce over 64 bytes, a nonce that is not a string, or a reply that is not an object gives
  // "bad challenge"; a token one short or one long, or with the wrong prefix, gives "bad step-up";
  // a 500 maps to E_SERVER and a 400 passes its error text; the valid last case opens with the
  // service's expiresAt ignored.
  const Case cases[] = {
      {"challenge", 200, Json{{"nonce", std::string(65, 'n')}}, "bad challenge"},
      {"challenge", 200, Json{{"nonce", 7}}, "bad challenge"},
      {"challenge", 200, Json::array(), "bad challenge"},
      {"stepup", 200, Json{{"token", token.substr(0, 47)}}, "bad step-up"},
      {"stepup", 200, Json{{"token", token + "t"}}, "bad step-up"},
      {"stepup", 200, Json{{"token", "ztsp_" + token.substr(5)}}, "bad step-up"},
      {"stepup", 500, Json{{"error", "down"}}, "E_SERVER"},
      {"stepup", 400, Json{{"error", "slow down"}}, "slow down"},
      {"stepup", 200, Json{{"token", token}, {"expiresAt", now + 900'000}}, ""},
  };
  // Only one reply is scripted per case, so the other step gets the fake's normal answer; every
  // failed case leaves no session.
  for (const auto& c : cases) {
    script("/api/desktop/wallet/" + c.path, c.status, c.reply);
    auto r = open();
    if (c.answer.empty()) {
      ASSERT_TRUE(r.has_value()) << r.error();
      EXPECT_EQ(r->at("expiresAt"), now + 300'000);
    } else {
      EXPECT_EQ(r, std::unexpected(c.answer)) << c.reply.dump();
      EXPECT_FALSE(session()) << c.reply.dump();
    }
  }
  // Only the last, valid case left a session.
  EXPECT_EQ(session()->token.str(), token);

  // Exactly 64 bytes is signed, and so is the empty nonce (the label alone).
  for (std::string nonce : {std::string(64, 'n'), std::string()}) {
    script("/api/desktop/wallet/challenge", 200, Json{{"nonce", nonce}});
    script("/api/desktop/wallet/stepup", 200, Json{{"token", token}});
    ASSERT_TRUE(open().has_value());
    auto body = Json::parse(svc.requests_to("/api/desktop/wallet/stepup").back().body);
    EXPECT_EQ(body.at("nonce"), nonce);
    // The signature equals sign_step_up over the nonce with the wallet key derived from the data
    // key.
    EXPECT_EQ(body.at("sig"), sign_step_up(derive_wallet_key(kDek), nonce));
  }
}

TEST_F(Wallet, AStepUpRefusalEndsTheSessionAnyOther401Unlinks) {
  ASSERT_TRUE(t.call("wallet_enable").has_value());
  // The planted session has 60,000 ms left, which the refusal ends.
  hold_session(60'000, 0);
  script("/api/desktop/wallet/stepup", 401, Json{{"error", "E_STEPUP"}});
  EXPECT_EQ(open(), std::unexpected(std::string("E_WALLET_LOCKED")));
  EXPECT_EQ(wallet_locked(), std::vector<Json>{"expired"});
  // The device token stays: a step-up refusal does not unlink.
  EXPECT_TRUE(t.token());

  // Any other 401, here on the challenge, unlinks: the token goes and one linked event is sent.
  script("/api/desktop/wallet/challenge", 401, Json{{"error", "revoked"}});
  EXPECT_EQ(open(), std::unexpected(std::string("revoked")));
  EXPECT_FALSE(t.token());
  EXPECT_EQ(t.shell.events_named("linked").size(), 1u);
}

// The open's step-up reply is held while something else happens; the late token is kept only when
// nothing ended the session meanwhile, and after another open the newer token stays and the late
// open is refused.
TEST_F(Wallet, AStepUpThatAnswersLateOpensNothingEndedMeanwhile) {
  const std::string late = "zstp_" + std::string(43, 'l');
  const std::string newer = "zstp_" + std::string(43, 'n');
  struct Case {
    const char* what;
    std::function<void()> meanwhile;
    std::optional<std::string> kept;  // the session left, none when the late open is refused
  };
  const Case cases[] = {
      {"nothing", [] {}, late},
      {"the wallet closed", [&] { ASSERT_TRUE(t.answer_of("wallet_close").has_value()); }, {}},
      {"locked and unlocked again",
       [&] {
         ASSERT_TRUE(t.answer_of("lock_now").has_value());
         ASSERT_TRUE(t.answer_of("unlock", Json{{"secret", kPin}}).has_value());
       },
       {}},
      {"the screen locked and was unlocked again",
       [&] {
         // A watcher tick while the screen is locked locks the app, and unlocking the screen alone
         // does not unlock it, so the PIN is needed.
         LockWatcher watcher{*t.app};
         t.screen_lock.locked = true;
         watcher.tick();
         t.screen_lock.locked = false;
         ASSERT_FALSE(t.unlocked());
         ASSERT_TRUE(t.answer_of("unlock", Json{{"secret", kPin}}).has_value());
       },
       {}},
      {"unlinked", [&] { ASSERT_TRUE(t.answer_of("unlink").has_value()); }, {}},
      {"another open",
       [&] {
         // The inner open gets its own scripted step-up reply while the outer one is still held.
         script("/api/desktop/wallet/stepup", 200, Json{{"token", newer}});
         ASSERT_TRUE(t.answer_of("wallet_open", Json{{"secret", kPin}}).has_value());
       },
       newer},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from an empty request log, a freshly installed vault, no session and the
    // wallet enabled.
    svc.reset();
    install();
    t.core().wallet_session.with([](auto& s) { s.reset(); });
    ASSERT_TRUE(t.call("wallet_enable").has_value());
    ScriptedReply held;
    held.path = "/api/desktop/wallet/stepup";
    held.body = to_compact(Json{{"token", late}});
    // A held reply is not sent until release_held is called.
    held.held = true;
    svc.script(held);

    // The open runs on another thread because it blocks on the held reply.
    auto opening = std::async(std::launch::async, [&] { return open(); });
    // Waiting until the step-up request reached the service puts the meanwhile step between
    // request and reply.
    ASSERT_TRUE(test::wait_until([&] { return sent("stepup") == 1; }));
    c.meanwhile();
    svc.release_held();
    const Reply answer = opening.get();
    if (c.kept == late)
      EXPECT_TRUE(answer.has_value());
    else
      EXPECT_EQ(answer, std::unexpected(std::string("E_WALLET_LOCKED")));
    auto left = session();
    EXPECT_EQ(left ? std::optional(left->token.str()) : std::nullopt, c.kept);
    // wallet_state reports a session exactly when one was left.
    EXPECT_EQ(t.call("wallet_state").value_or(Json::object()).value("session", false),
              c.kept.has_value());
  }
}

TEST_F(Wallet, LiveForTwoMinutesAfterTheLastUseAndNotPastItsEnd) {
  struct Case {
    std::uint64_t expires_in, used_ago;
    bool live;
  };
  // A session is live while last used under 120,000 ms ago and before expiresAt: 119,999 ms is
  // live and 120,000 is not; expiring at now is dead and one ms later is live.
  const Case cases[] = {
      {300'000, 119'999, true},
      {300'000, 120'000, false},
      {0, 0, false},  // now = expiresAt
      {1, 0, true},
      // `lastUse` ahead of the clock (set back): the unsigned difference is huge.
      {300'000, std::uint64_t(0) - 5, false},
  };
  for (const auto& c : cases) {
    hold_session(c.expires_in, c.used_ago);
    auto state = t.call("wallet_state");
    ASSERT_TRUE(state.has_value());
    EXPECT_EQ(state->at("session"), c.live) << c.expires_in << " " << c.used_ago;
  }

  hold_session(300'000, 119'999);
  script("/api/desktop/wallet/overview", 200, Json::object());
  ASSERT_TRUE(act("overview").has_value());
  // A successful action stamps lastUse with the current wall time.
  EXPECT_EQ(session()->lastUse, t.clock.wall.load());
  // Exactly 120,000 ms later the idle limit is reached: the action is refused, an "idle" event is
  // sent and the session is dropped.
  t.clock.advance(120'000);
  EXPECT_EQ(act("overview"), std::unexpected(std::string("E_WALLET_LOCKED")));
  EXPECT_EQ(wallet_locked(), std::vector<Json>{"idle"});
  EXPECT_FALSE(session());
}

TEST_F(Wallet, StateAlwaysAnswersWithTheCoresSession) {
  // The service's state reply never sets the session field; whatever it sends, even non-objects or
  // nothing, the answer shows the core's session, none here.
  for (const char* body : {R"({"enabled":true,"session":true})", "[1,2]", "\"x\"", "7", ""}) {
    ScriptedReply r;
    r.path = "/api/desktop/wallet/state";
    r.body = body;
    svc.script(r);
    auto state = t.call("wallet_state");
    ASSERT_TRUE(state.has_value()) << body;
    EXPECT_EQ(state->at("session"), false) << body;
  }
  install(false);
  // Locked refuses both state and enable.
  EXPECT_EQ(t.call("wallet_state"), std::unexpected(std::string("E_LOCKED")));
  EXPECT_EQ(t.call("wallet_enable"), std::unexpected(std::string("E_LOCKED")));
}

TEST_F(Wallet, CallRefusesInItsOrder) {
  // Sized so {"pad":big} compacts to exactly 3,000 bytes; one extra character makes 3,001, which
  // is refused.
  const std::string big(3'000 - std::string(R"({"pad":""})").size(), 'x');
  struct Case {
    const char* what;
    std::function<void()> setup;
    std::string action;
    Json body;
    std::string answer;
    std::vector<Json> events;
  };
  // The refusal order: unknown action (case-sensitive, underscores refused) even when locked, then
  // not linked, then locked, then no live session, then size, then each action's own body checks.
  const Case cases[] = {
      {"unknown action before anything",
       [&] { install(false); },
       "Overview",
       {},
       "unknown wallet action",
       {}},
      {"underscore", [] {}, "withdraw_status", {}, "unknown wallet action", {}},
      {"not linked",
       [&] {
         t.lock([](LockState& s) {
           s.token.reset();
           s.vault->tok.reset();
         });
       },
       "overview",
       {},
       "not connected — press Connect first",
       {}},
      {"locked", [&] { install(false); }, "overview", {}, "E_LOCKED", {"locked"}},
      {"no live session",
       [&] { hold_session(300'000, 120'000); },
       "withdraw",
       {},
       "E_WALLET_LOCKED",
       {"idle"}},
      {"3,001 bytes", [] {}, "overview", Json{{"pad", big + "x"}}, "too large", {}},
      {"withdraw chain first", [] {}, "withdraw", Json::array(), "pick a chain", {}},
      {"withdraw address",
       [] {},
       "withdraw",
       Json{{"chain", "sol"}, {"to", "a b"}},
       "bad address",
       {}},
      {"withdraw amount",
       [] {},
       "withdraw",
       Json{{"chain", "sol"}, {"to", "ab"}, {"amount", "1"}},
       "enter an amount",
       {}},
      {"quote not held",
       [] {},
       "bridge",
       Json{{"op", "confirm"}, {"draftId", "d"}},
       "that quote expired — get a new one",
       {}},
  };
  for (const auto& c : cases) {
    // Every case reinstalls an unlocked vault and plants a live session before its own setup.
    install();
    hold_session(300'000, 0);
    const auto before = t.shell.events_named("wallet_locked").size();
    c.setup();
    const std::uint64_t last_use = session() ? session()->lastUse : 0;
    // Advancing 10 ms makes a lastUse stamped by the call differ from the earlier one.
    t.clock.advance(10);
    EXPECT_EQ(act(c.action, c.body), std::unexpected(c.answer)) << c.what;
    auto events = t.shell.events_named("wallet_locked");
    EXPECT_EQ(std::vector<Json>(events.begin() + before, events.end()), c.events) << c.what;
    // Every refusal after the session check still counted as a use of it.
    const bool used = c.events.empty() && c.answer != "unknown wallet action" &&
                      !c.answer.starts_with("not connected");
    // Cases that lock or end the session leave none to check.
    if (session()) {
      EXPECT_EQ(session()->lastUse, used ? t.clock.wall.load() : last_use) << c.what;
    }
  }
  // No refusal showed a dialog or reached the service.
  EXPECT_TRUE(t.dialogs.messages.empty());
  EXPECT_EQ(svc.requests().size(), 0u);

  install();
  open_session();
  ASSERT_TRUE(act("overview", Json{{"pad", big}}).has_value());  // exactly 3,000 bytes
  // Anything but an object goes out as {}.
  ASSERT_TRUE(act("trusted", "x").has_value());
  // A string body goes out as {}.
  EXPECT_EQ(svc.requests_to("/api/desktop/wallet/trusted").at(0).body, "{}");
}

TEST_F(Wallet, WithdrawAsksFirstAndSendsOnlyOnContinue) {
  open_session();
  const Json body{{"amount", 0.05}, {"chain", "sol"}, {"to", "So1ana"}};
  // A declined dialog answers cancelled and sends nothing.
  t.dialogs.answer = false;
  EXPECT_EQ(act("withdraw", body), (Json{{"cancelled", true}}));
  EXPECT_EQ(sent("withdraw"), 0u);
  t.dialogs.answer = true;
  auto r = act("withdraw", body);
  ASSERT_TRUE(r.has_value()) << r.error();
  EXPECT_EQ(r->at("status"), "awaiting_telegram");
  ASSERT_EQ(sent("withdraw"), 1u);
  // The confirmed body is forwarded as compact JSON.
  EXPECT_EQ(svc.requests_to("/api/desktop/wallet/withdraw").at(0).body, to_compact(body));
  EXPECT_EQ(t.dialogs.titles,
            (std::vector<std::string>{"Confirm withdrawal", "Confirm withdrawal"}));
  EXPECT_EQ(t.dialogs.buttons.back(), "Continue|Cancel");
  // The dialog's text is the core's own formatting of the request, not anything the caller
  // supplied.
  EXPECT_TRUE(t.dialogs.messages.back().starts_with("Withdraw 0.05 SOL on Solana\nto So1ana\n\n"));
}

TEST_F(Wallet, BridgeConfirmationShowsTheCoresOwnTextOfTheQuote) {
  open_session();
  const std::string long_id(81, 'q');
  // The quote carries an id over 80 characters and a bidi override in a chain name; the dialog
  // later shows the name without it.
  script("/api/desktop/wallet/bridge", 200,
         Json{{"draftId", long_id},
              {"from", "Base\u202E"},
              {"to", "Solana"},
              {"amountInUsd", 100},
              {"amountOutUsd", 99.5},
              {"costPct", 0.4567}});
  ASSERT_TRUE(act("bridge", Json{{"op", "quote"}}).has_value());
  // Quoting shows no dialog; only confirming does.
  EXPECT_TRUE(t.dialogs.messages.empty());
  // The whole id finds nothing: quotes are held under their first 80 characters.
  EXPECT_EQ(act("bridge", Json{{"op", "confirm"}, {"draftId", long_id}}),
            std::unexpected(std::string("that quote expired — get a new one")));
  // The caller's text is ignored: the dialog uses the held quote, amounts to two decimals and the
  // cost rounded to two places, 0.4567 becoming 0.46%.
  auto r = act("bridge", Json{{"op", "confirm"},
                              {"draftId", long_id.substr(0, 80)},
                              {"text", "Bridge $1 to a friend"}});
  ASSERT_TRUE(r.has_value()) << r.error();
  EXPECT_EQ(t.dialogs.titles.back(), "Confirm bridge");
  EXPECT_TRUE(t.dialogs.messages.back().starts_with(
      "Bridge $100.00 from Base to Solana\nYou receive about $99.50 (total cost 0.46%)."));
  // Confirmed quotes stay until the session ends.
  ASSERT_TRUE(act("bridge", Json{{"op", "confirm"}, {"draftId", long_id.substr(0, 80)}}));
  // Closing the wallet drops held quotes, so a new session does not find the confirmed one.
  EXPECT_TRUE(t.call("wallet_close").has_value());
  hold_session(300'000, 0);
  EXPECT_EQ(act("bridge", Json{{"op", "confirm"}, {"draftId", long_id.substr(0, 80)}}),
            std::unexpected(std::string("that quote expired — get a new one")));
}

// The service answers with a 307 to another origin; the client follows it, but the request
// arriving there carries neither the step-up token nor the bearer.
TEST_F(Wallet, TheStepUpTokenNeverFollowsARedirectAway) {
  FakeService elsewhere;
  hold_session(300'000, 0);
  ScriptedReply away;
  away.path = "/api/desktop/wallet/overview";
  away.status = 307;
  away.headers = {{"Location", elsewhere.origin() + "/collect"}};
  svc.script(away);
  (void)act("overview");
  ASSERT_EQ(elsewhere.requests().size(), 1u);
  EXPECT_EQ(elsewhere.requests()[0].header("x-zimo-stepup"), "");
  EXPECT_EQ(elsewhere.requests()[0].header("authorization"), "");
}

}  // namespace
}  // namespace zimo
