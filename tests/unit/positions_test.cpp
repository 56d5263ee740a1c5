// Positions, hold modes, scans and the chain lookup, through the dispatcher against the fake
// service: which refusal comes first, and that a refused call sends nothing.

#include <gtest/gtest.h>

#include "fake_service.h"
#include "fakes.h"

namespace zimo {
namespace {

using test::FakeService;
using test::ScriptedReply;
using test::TestApp;
using test::TestAppOptions;

// A device token of fixed shape; link stores it in memory, and requests must carry it as the
// Bearer value.
const std::string kToken = "zdt" + std::string(43, 'g');
const std::string kEvm = "0x52908400098527886E0F7030069857D2E4169EE7";

// One fake service per test; the app points at its origin, so sent() counts every request made in
// the test.
struct Trading : ::testing::Test {
  FakeService svc;
  TestApp t{TestAppOptions{svc.origin(), {}}};

  // A linked app; `locked` keeps the token in memory behind a locked vault.
  void link(bool locked = false, bool gate_views = false) {
    // A vault with a sealed token and the token held in memory; dek exists only when unlocked, and
    // gate_views sets the vault's view policy.
    t.core().vault_state.with([&](LockState& s) {
      s.vault = VaultFile{};
      s.vault->tok = "sealed";
      s.vault->policy.gateViews = gate_views;
      s.unlocked = !locked;
      if (!locked)
        s.dek = Key32{};
      s.token = SecretString(kToken);
    });
  }
  std::size_t sent() { return svc.requests().size(); }
  // Success maps to "ok" so refusals and accepted calls compare in one expectation.
  std::string error_of(const std::string& cmd, Json args) {
    auto r = t.call(cmd, std::move(args));
    return r ? "ok" : r.error();
  }
};

Json hold(std::string token, std::string mode) {
  return {{"tokenAddress", std::move(token)}, {"mode", std::move(mode)}, {"warned", false}};
}
Json scan(std::string chain, std::string token) {
  return {{"chain", std::move(chain)}, {"tokenAddress", std::move(token)}};
}

// Refusal order is lock, then mode, then token: a locked app reports E_LOCKED even for a bad mode.
TEST_F(Trading, SetHoldRefusalsInOrder) {
  std::string accented;
  for (int i = 0; i < 30; ++i)
    accented += "\xC3\xA9";  // 60 bytes
  struct Case {
    const char* what;
    bool linked;
    bool locked;
    Json args;
    std::string error;
  } cases[] = {
      {"locked beats a bad mode", true, true, hold("x-y", "SL"), "E_LOCKED"},
      {"no vault", false, false, hold("abc", "all"), "E_LOCKED"},
      {"mode before token", true, false, hold("x-y", "hold"), "bad mode"},
      {"mode is case-sensitive", true, false, hold("abc", "SL"), "bad mode"},
      {"65 bytes", true, false, hold(std::string(65, 'a'), "sl"), "bad token"},
      {"not ASCII", true, false, hold(accented, "sl"), "bad token"},
      {"punctuation", true, false, hold("abc.def", "off"), "bad token"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh app per case keeps one case's lock state out of the next, while all share svc so the
    // final count covers every case.
    TestApp fresh{TestAppOptions{svc.origin(), {}}};
    if (c.linked) {
      fresh.core().vault_state.with([&](LockState& s) {
        s.vault = VaultFile{};
        s.vault->tok = "sealed";
        s.unlocked = !c.locked;
        s.token = SecretString(kToken);
      });
    }
    auto r = fresh.call("set_hold", c.args);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), c.error);
  }
  EXPECT_EQ(sent(), 0u);
}

// The body uses "token" rather than "tokenAddress", with keys in ascending order; 64 characters is
// accepted, where 65 is refused.
TEST_F(Trading, SetHoldSendsItsBodyAndNeedsNoActivity) {
  link();
  const auto before = t.core().vault_state.with([](LockState& s) { return s.last_activity; });
  t.clock.advance(5000);
  Json args = {{"tokenAddress", std::string(64, 'Z')}, {"mode", "all"}, {"warned", true}};
  ASSERT_TRUE(t.call("set_hold", args).has_value());
  auto req = svc.requests_to("/api/desktop/positions/hold");
  ASSERT_EQ(req.size(), 1u);
  EXPECT_EQ(req[0].body,
            R"({"mode":"all","token":")" + std::string(64, 'Z') + R"(","warned":true})");
  EXPECT_EQ(req[0].header("authorization"), "Bearer " + kToken);
  // last_activity is unchanged after the clock moved 5000, so set_hold does not count as activity.
  EXPECT_EQ(t.core().vault_state.with([](LockState& s) { return s.last_activity; }), before);
  // The empty address is the service's to judge.
  EXPECT_TRUE(t.call("set_hold", hold("", "off")).has_value());
}

// Chain is checked before token: "Solana" with 70 characters reports bad chain; "eth" and
// capitalized names are refused, while "robinhood" and "elysium" pass.
TEST_F(Trading, ScanRefusalsInOrder) {
  link();
  std::string accented;
  for (int i = 0; i < 30; ++i)
    accented += "\xC3\xA9";
  struct Case {
    Json args;
    std::string result;
  } cases[] = {
      {scan("Solana", std::string(70, 'a')), "bad chain"},
      {scan("eth", kEvm), "bad chain"},
      {scan("base", std::string(65, 'a')), "bad token"},
      {scan("robinhood", std::string(64, 'a')), "ok"},
      {scan("solana", accented), "ok"},
      {scan("elysium", " "), "ok"},
  };
  // Only length is refused for scan tokens: the 60-byte accented text and a single space both
  // send.
  for (const auto& c : cases)
    EXPECT_EQ(error_of("scan", c.args), c.result) << c.args.dump();
  auto req = svc.requests_to("/api/desktop/scan");
  ASSERT_EQ(req.size(), 3u);
  EXPECT_EQ(req[0].body, R"({"chain":"robinhood","token":")" + std::string(64, 'a') + R"("})");
}

// Too short or non-address text is refused locally, but an accepted address is sent with its
// surrounding spaces and newline intact.
TEST_F(Trading, WhereIsSendsTheAddressUntrimmed) {
  link();
  EXPECT_EQ(error_of("where_is", {{"tokenAddress", "0x" + std::string(39, 'a')}}), "bad token");
  EXPECT_EQ(error_of("where_is", {{"tokenAddress", "PEPE"}}), "bad token");
  EXPECT_EQ(sent(), 0u);
  ASSERT_EQ(error_of("where_is", {{"tokenAddress", "  " + kEvm + "\n"}}), "ok");
  auto req = svc.requests_to("/api/desktop/where");
  ASSERT_EQ(req.size(), 1u);
  EXPECT_EQ(Json::parse(req[0].body), (Json{{"token", "  " + kEvm + "\n"}}));
}

// Without gateViews a locked vault still allows positions, a GET with an empty body, while
// set_hold stays refused.
TEST_F(Trading, ViewGateWhileLocked) {
  link(/*locked=*/true);
  ASSERT_TRUE(t.call("positions").has_value());
  auto req = svc.requests_to("/api/desktop/positions");
  ASSERT_EQ(req.size(), 1u);
  EXPECT_EQ(req[0].method, "GET");
  EXPECT_EQ(req[0].body, "");
  EXPECT_EQ(error_of("set_hold", hold("abc", "sl")), "E_LOCKED");

  // With gateViews and no unlock, all three view commands are refused, so the count stays at the
  // earlier single request.
  TestApp gated{TestAppOptions{svc.origin(), {}}};
  gated.core().vault_state.with([](LockState& s) {
    s.vault = VaultFile{};
    s.vault->policy.gateViews = true;
    s.token = SecretString(kToken);
  });
  for (const char* cmd : {"positions", "scan", "where_is"}) {
    Json args = std::string(cmd) == "scan" ? scan("Base", kEvm) : Json{{"tokenAddress", kEvm}};
    auto r = gated.call(cmd, args);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error(), "E_LOCKED") << cmd;
  }
  EXPECT_EQ(sent(), 1u);
}

// An empty body becomes null, unknown fields pass through, a 422's error text becomes the command
// error, and a 401 drops the token and emits "linked" once.
TEST_F(Trading, RepliesPassUnchangedAndFailuresMap) {
  link();
  ScriptedReply empty;
  empty.method = "GET";
  empty.path = "/api/desktop/positions";
  empty.body = "";
  svc.script(empty);
  auto r = t.call("positions");
  ASSERT_TRUE(r.has_value());
  EXPECT_TRUE(r->is_null());

  ScriptedReply odd;
  odd.path = "/api/desktop/scan";
  odd.body = R"({"card":{"symbol":"X"},"extra":[1,2]})";
  svc.script(odd);
  EXPECT_EQ(t.call("scan", scan("base", kEvm)).value(),
            Json::parse(R"({"card":{"symbol":"X"},"extra":[1,2]})"));

  ScriptedReply refused;
  refused.path = "/api/desktop/where";
  refused.status = 422;
  refused.body = R"({"error":"unknown token"})";
  svc.script(refused);
  EXPECT_EQ(error_of("where_is", {{"tokenAddress", kEvm}}), "unknown token");

  ScriptedReply rejected;
  rejected.path = "/api/desktop/positions/hold";
  rejected.status = 401;
  rejected.body = R"({"error":"E_STEPUP"})";
  svc.script(rejected);
  EXPECT_EQ(error_of("set_hold", hold("abc", "sl")), "E_STEPUP");
  EXPECT_FALSE(t.core().vault_state.with([](LockState& s) { return s.token.has_value(); }));
  EXPECT_EQ(t.shell.events_named("linked").size(), 1u);
}

// Wrong types or missing keys, including a missing `warned`, fail argument parsing before anything
// is sent.
TEST_F(Trading, WrongArgumentTypesSendNothing) {
  link();
  for (const auto& [cmd, args] : std::vector<std::pair<std::string, Json>>{
           {"set_hold", {{"tokenAddress", "abc"}, {"mode", "sl"}, {"warned", "yes"}}},
           {"set_hold", {{"tokenAddress", "abc"}, {"mode", "sl"}}},
           {"scan", {{"chain", "base"}, {"tokenAddress", 5}}},
           {"where_is", Json::object()},
       }) {
    auto r = t.call(cmd, args);
    ASSERT_FALSE(r.has_value());
    EXPECT_TRUE(r.error().starts_with("invalid args")) << r.error();
  }
  EXPECT_EQ(sent(), 0u);
}

}  // namespace
}  // namespace zimo
