// The guards and error mappings on real replies of the fake service.

#include <gtest/gtest.h>

#include "app/session/guards.h"
#include "app/session/session_events.h"
#include "fake_service.h"
#include "fakes.h"
#include "service/api.h"

namespace zimo {
namespace {

using namespace std::chrono_literals;
using test::FakeService;
using test::ScriptedReply;
using test::TestApp;
using test::TestAppOptions;

// SetUp puts this token in memory, and the helpers send it as the bearer, so tests can match the
// authorization header against it.
const std::string kToken = "zdt" + std::string(43, 'g');

// Each test starts linked and unlocked with a wallet session held, so a refusal can be seen to end
// only the wallet session, to unlink, or to leave both alone.
struct Guarded : ::testing::Test {
  FakeService svc;
  TestApp t{TestAppOptions{svc.origin(), {}}};

  void SetUp() override {
    t.core().vault_state.with([](LockState& s) {
      s.vault = VaultFile{};
      s.vault->tok = "sealed";
      s.unlocked = true;
      s.dek = Key32{};
      s.token = SecretString(kToken);
    });
    // A session with expiry 9 and last use 1, in the order hold_session in the wallet tests uses;
    // it exists so a step-up refusal has one to end.
    t.core().wallet_session.with([](auto& w) { w = WalletSession{SecretString("st"), 9, 1}; });
  }
  // Scripts the fake service's answer for one method and path; the real client then talks to it,
  // so the guards see an actual HTTP reply.
  void refuse(std::string method, std::string path, int status, std::string body) {
    ScriptedReply r;
    r.method = std::move(method);
    r.path = std::move(path);
    r.status = status;
    r.body = std::move(body);
    svc.script(r);
  }
  bool linked() {
    return t.core().vault_state.with([&](LockState& s) { return is_linked(s); });
  }
  // No method is set, so the request goes out with the default, which the scripted POST reply
  // matches; the bearer and step-up header make it a wallet call.
  ApiResult wallet_action() {
    ServiceRequest req;
    req.path = "/api/desktop/wallet/withdraw";
    req.token = SecretString(kToken);
    req.headers.push_back(HttpHeader{"x-zimo-stepup", SecretString(std::string(48, 's')), true});
    req.body = Json{{"amount", "1"}};
    return call_service(*t.core().client, req);
  }
  // A GET outside the wallet paths, where a step-up refusal counts as a lost link rather than an
  // ended wallet session.
  ApiResult positions() {
    ServiceRequest req;
    req.method = "GET";
    req.path = "/api/desktop/positions";
    req.token = SecretString(kToken);
    req.timeout = 30s;
    return call_service(*t.core().client, req);
  }
};

TEST_F(Guarded, StepUpRefusalOnAWalletCallEndsOnlyTheWalletSession) {
  // On a wallet path E_STEPUP becomes E_WALLET_LOCKED with one "expired" wallet_locked event, no
  // "linked" event and the link kept.
  refuse("POST", "/api/desktop/wallet/withdraw", 401, R"({"error":"E_STEPUP"})");
  auto r = wallet_action();
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(wallet_api_error(*t.app, r.error()), "E_WALLET_LOCKED");
  EXPECT_EQ(t.shell.events_named("wallet_locked"), std::vector<Json>{"expired"});
  EXPECT_TRUE(t.shell.events_named("linked").empty());
  EXPECT_TRUE(linked());
}

TEST_F(Guarded, StepUpRefusalOnPositionsUnlinks) {
  refuse("GET", "/api/desktop/positions", 401, R"({"error":"E_STEPUP"})");
  auto r = positions();
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(api_error(*t.app, r.error()), "E_STEPUP");
  EXPECT_EQ(t.shell.events_named("linked"),
            std::vector<Json>{Json::parse(R"({"linked":false,"why":"E_STEPUP"})")});
  EXPECT_FALSE(linked());
}

TEST_F(Guarded, OtherRejectionsOnAWalletCallUnlink) {
  // Only the E_STEPUP body is special on a wallet path: any other 401 text passes through as the
  // error, unlinks, and locks nothing.
  refuse("POST", "/api/desktop/wallet/withdraw", 401, R"({"error":"device revoked"})");
  EXPECT_EQ(wallet_api_error(*t.app, wallet_action().error()), "device revoked");
  EXPECT_FALSE(linked());
  EXPECT_TRUE(t.shell.events_named("wallet_locked").empty());
}

// 500 and 503 map to E_SERVER with or without a body, a 404 passes the service's error text
// through, and a connection failure maps to E_NET; the link survives all of them.
TEST_F(Guarded, RefusalsThatKeepTheLink) {
  struct Case {
    int status;
    std::string body;
    std::string text;
  } cases[] = {
      {500, R"({"error":"db down"})", "E_SERVER"},
      {503, "", "E_SERVER"},
      {404, R"({"error":"no positions for this device"})", "no positions for this device"},
  };
  for (const auto& c : cases) {
    refuse("GET", "/api/desktop/positions", c.status, c.body);
    EXPECT_EQ(api_error(*t.app, positions().error()), c.text);
  }
  // A separate app pointed at an origin the test expects no reply from, so the call fails before
  // any HTTP status.
  TestApp offline{TestAppOptions{"http://127.0.0.1:9", {}}};
  ServiceRequest req;
  req.path = "/api/desktop/scan";
  req.token = SecretString(kToken);
  EXPECT_EQ(api_error(*offline.app, call_service(*offline.core().client, req).error()), "E_NET");
  EXPECT_TRUE(linked());
}

TEST_F(Guarded, ReportsTheLockMethodOnlyWithATokenInMemory) {
  t.core().vault_state.with([](LockState& s) { s.vault->policy.touchId = true; });
  // The report is sent from the background runtime, so it must go idle before the service's
  // request log is read.
  report_lock_method(*t.app);
  t.runtime.wait_idle();
  auto sent = svc.requests_to("/api/desktop/lock");
  ASSERT_EQ(sent.size(), 1u);
  // The body carries the lock method and the touchId flag set just above.
  EXPECT_EQ(sent[0].body, R"({"method":"pin","touchId":true})");
  EXPECT_EQ(sent[0].header("authorization"), "Bearer " + kToken);

  // Locked with the token only sealed: nothing is sent.
  t.core().vault_state.with([](LockState& s) {
    s.token.reset();
    s.unlocked = false;
    s.dek.reset();
  });
  report_lock_method(*t.app);
  t.runtime.wait_idle();
  // Still one request: the second report sent nothing.
  EXPECT_EQ(svc.requests_to("/api/desktop/lock").size(), 1u);
}

}  // namespace
}  // namespace zimo
