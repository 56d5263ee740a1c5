// The alert stream against the fake service: connections, back-off, the rejected token, the
// generation and pause rules, and what reaches the page.

#include "app/tasks/alert_stream.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <future>
#include <thread>

#include "fake_service.h"
#include "fakes.h"
#include "wait_until.h"

namespace zimo {
namespace {

using namespace std::chrono_literals;
using test::FakeService;
using test::ScriptedReply;
using test::TestApp;
using test::TestAppOptions;
using test::wait_until;

const std::string kToken = "zdt" + std::string(43, 's');
constexpr const char* kAlerts = "/api/desktop/alerts";

Json conn(bool ok, std::optional<int> retry) {
  return Json{{"ok", ok}, {"retryS", retry ? Json(*retry) : Json(nullptr)}};
}

ScriptedReply stream_reply(int status, std::vector<std::string> chunks = {},
                           std::chrono::milliseconds hold = 0ms) {
  ScriptedReply r;
  r.method = "GET";
  r.path = kAlerts;
  r.status = status;
  r.content_type = "text/event-stream";
  r.chunks = std::move(chunks);
  r.hold = hold;
  if (status < 200 || status > 299)
    r.body = status == 401 ? R"({"error":"device revoked"})" : "{}";
  return r;
}

std::string alert_block(const Json& data) {
  return "event: alert\ndata: " + to_compact(data) + "\n\n";
}

struct Stream : ::testing::Test {
  FakeService svc;
  TestApp t{TestAppOptions{svc.origin(), {}}};

  void SetUp() override {
    t.core().vault_state.with([&](LockState& s) {
      s.vault = VaultFile{};
      s.unlocked = true;
      s.dek = Key32{};
      s.token = SecretString(kToken);
      s.last_activity = t.clock.wall_ms();
    });
  }
  // Ends the stream after its `n`th sleep.
  void end_after_sleeps(std::size_t n) {
    t.clock.on_sleep = [this, n](std::uint64_t) {
      if (t.clock.sleeps().size() >= n)
        t.core().stream_gen.fetch_add(1);
    };
  }
  void stop() {
    t.core().stream_gen.fetch_add(1);
    t.clock.wake();
    t.runtime.wait_idle();
  }
  std::size_t connections() { return svc.requests_to(kAlerts).size(); }
  std::vector<std::uint64_t> sleeps() { return t.clock.sleeps(); }
};

TEST_F(Stream, AlertsReachThePageWhole) {
  // A character split between two pieces of the body arrives whole.
  const Json alert = {{"id", 1}, {"kind", "fill"}, {"title", "🍌 Bought"}, {"body", "1 PEPE"}};
  const std::string block = alert_block(alert);
  const std::size_t split = block.find("🍌") + 2;
  svc.script(stream_reply(200, {block.substr(0, split), block.substr(split)}, 60s));
  start_alert_stream(*t.app);
  ASSERT_TRUE(wait_until([&] { return !t.shell.events_named("alert").empty(); }));
  svc.push(": keep-alive\n\nevent: other\ndata: {}\n\nevent: alert\ndata: not json\n\n");
  svc.push(alert_block({{"id", 2}}));
  ASSERT_TRUE(wait_until([&] { return t.shell.events_named("alert").size() == 2; }));
  stop();

  EXPECT_EQ(t.shell.events_named("alert"), (std::vector<Json>{alert, {{"id", 2}}}));
  using Shown = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(t.notifier.shown(), (Shown{{"🍌 Bought", "1 PEPE"}, {"Zimo", ""}}));
  EXPECT_TRUE(t.shell.events_named("conn").empty());  // the first connection reports nothing

  auto req = svc.requests_to(kAlerts);
  ASSERT_EQ(req.size(), 1u);
  EXPECT_EQ(req[0].method, "GET");
  EXPECT_EQ(req[0].header("authorization"), "Bearer " + kToken);
  EXPECT_EQ(req[0].header("accept"), "text/event-stream");
  EXPECT_EQ(req[0].query, fmt::format("since={}&calls=0&idle=0", t.clock.wall_ms() - 300'000));
}

TEST_F(Stream, QueryFollowsPrefsAndActivity) {
  struct Case {
    bool unlocked;
    std::uint64_t idle_ms;
    bool calls;
    std::string tail;
  } cases[] = {
      {true, 599'999, false, "&calls=0&idle=0"},
      {true, 600'000, true, "&calls=1&idle=1"},
      {false, 0, true, "&calls=1&idle=1"},
  };
  for (const auto& c : cases) {
    svc.reset();
    svc.script(stream_reply(404));
    t.core().prefs.with([&](Prefs& p) { p.calls = c.calls; });
    t.core().vault_state.with([&](LockState& s) {
      s.unlocked = c.unlocked;
      s.last_activity = t.clock.wall_ms() - c.idle_ms;
    });
    end_after_sleeps(sleeps().size() + 1);
    start_alert_stream(*t.app);
    t.runtime.wait_idle();
    auto req = svc.requests_to(kAlerts);
    ASSERT_EQ(req.size(), 1u);
    EXPECT_TRUE(req[0].query.ends_with(c.tail)) << req[0].query;
  }
}

TEST_F(Stream, FailuresBackOffAndARecoveryIsReported) {
  for (int status : {500, 502, 500})
    svc.script(stream_reply(status));
  svc.script(stream_reply(404));  // quiet, and the back-off stays where it was
  svc.script(stream_reply(503));
  svc.script(stream_reply(200, {alert_block({{"id", 1}})}, 200ms));
  svc.script(stream_reply(500));  // after a working connection the back-off starts over
  end_after_sleeps(6);
  start_alert_stream(*t.app);
  t.runtime.wait_idle();

  EXPECT_EQ(t.shell.events_named("conn"),
            (std::vector<Json>{conn(false, 5), conn(false, 10), conn(false, 20), conn(false, 40),
                               conn(true, std::nullopt), conn(false, 5)}));
  EXPECT_EQ(sleeps(), (std::vector<std::uint64_t>{5'000, 10'000, 20'000, 300'000, 40'000, 5'000}));
  EXPECT_EQ(t.shell.events_named("alert").size(), 1u);
}

TEST(StreamOffline, BackOffDoublesToTwoMinutes) {
  TestApp t;  // nothing listens at its service origin
  t.core().vault_state.with([](LockState& s) {
    s.vault = VaultFile{};
    s.token = SecretString(kToken);
  });
  t.clock.on_sleep = [&](std::uint64_t) {
    if (t.clock.sleeps().size() == 7)
      t.core().stream_gen.fetch_add(1);
  };
  start_alert_stream(*t.app);
  t.runtime.wait_idle();
  std::vector<Json> want;
  for (int s : {5, 10, 20, 40, 80, 120, 120})
    want.push_back(conn(false, s));
  EXPECT_EQ(t.shell.events_named("conn"), want);
  EXPECT_EQ(t.clock.sleeps(),
            (std::vector<std::uint64_t>{5'000, 10'000, 20'000, 40'000, 80'000, 120'000, 120'000}));
}

TEST_F(Stream, ARejectedTokenUnlinksAndEnds) {
  svc.script(stream_reply(401));
  start_alert_stream(*t.app);
  t.runtime.wait_idle();  // ends by itself
  EXPECT_EQ(t.shell.events_named("linked"),
            std::vector<Json>{Json::parse(R"({"linked":false,"why":"device revoked"})")});
  EXPECT_FALSE(t.core().vault_state.with([](LockState& s) { return s.token.has_value(); }));
  EXPECT_EQ(connections(), 1u);
  EXPECT_TRUE(t.shell.events_named("conn").empty());
}

TEST_F(Stream, WithoutATokenNothingConnects) {
  t.core().vault_state.with([](LockState& s) { s.token.reset(); });
  start_alert_stream(*t.app);
  t.runtime.wait_idle();
  EXPECT_EQ(connections(), 0u);
}

TEST_F(Stream, ANewGenerationClosesTheOpenConnection) {
  svc.script(stream_reply(200, {}, 60s));
  start_alert_stream(*t.app);
  ASSERT_TRUE(svc.wait_for_streams(1, 10s));
  start_alert_stream(*t.app);  // the first task's connection goes; the new one opens
  ASSERT_TRUE(wait_until([&] { return connections() == 2; }));
  t.core().stream_gen.fetch_add(1);
  // Both connections were held open for a minute by the service; they close well before that.
  auto idle = std::async(std::launch::async, [&] { t.runtime.wait_idle(); });
  EXPECT_EQ(idle.wait_for(15s), std::future_status::ready);
}

TEST_F(Stream, PauseLetsTheOpenConnectionRunOut) {
  svc.script(stream_reply(200, {}, 1500ms));
  t.clock.on_sleep = [&](std::uint64_t) {
    if (t.clock.sleeps().size() == 3)
      t.core().paused = false;
  };
  start_alert_stream(*t.app);
  ASSERT_TRUE(svc.wait_for_streams(1, 10s));
  t.core().paused = true;
  svc.push(alert_block({{"id", 1}}));
  ASSERT_TRUE(wait_until([&] { return connections() == 2; }));
  stop();
  EXPECT_EQ(t.shell.events_named("alert").size(), 1u);  // still delivered while paused
  EXPECT_EQ(sleeps(), (std::vector<std::uint64_t>{5'000, 5'000, 5'000}));  // then no connection
}

TEST_F(Stream, SinceFollowsTheAlerts) {
  const std::uint64_t late = t.clock.wall_ms() + 1'000;
  svc.script(stream_reply(200,
                          {alert_block({{"at", late}}), alert_block({{"at", late - 5}}),
                           alert_block({{"at", std::to_string(late + 9)}}),
                           alert_block({{"at", -1}}), alert_block({{"at", 1.5e15}})},
                          300ms));
  start_alert_stream(*t.app);
  // A connection that delivered blocks is followed at once, with the cursor moved on.
  ASSERT_TRUE(wait_until([&] { return connections() == 2; }));
  stop();
  EXPECT_EQ(svc.requests_to(kAlerts)[1].query, fmt::format("since={}&calls=0&idle=0", late));
  EXPECT_TRUE(sleeps().empty());
}

TEST_F(Stream, AnOverLongBlockDropsTheConnection) {
  svc.script(stream_reply(200, {alert_block({{"id", 1}}), std::string(300'000, 'j')}, 60s));
  start_alert_stream(*t.app);
  ASSERT_TRUE(wait_until([&] { return connections() == 2; }));
  stop();
  EXPECT_EQ(t.shell.events_named("alert").size(), 1u);
  EXPECT_TRUE(sleeps().empty());  // it had delivered a block: reconnected at once
  EXPECT_TRUE(t.shell.events_named("conn").empty());
}

// A service that answers 200 and ends the body at once, or sends nothing but junk, is not
// reconnected to in a tight loop: such connections back off, without a "conn" report.
TEST_F(Stream, EmptyConnectionsBackOffQuietly) {
  ScriptedReply empty = stream_reply(200);
  empty.body = "";
  empty.times = 2;
  svc.script(empty);
  ScriptedReply junk = stream_reply(200);
  junk.body = std::string(300'000, 'j');
  svc.script(junk);
  ScriptedReply keepalive = stream_reply(200);
  keepalive.body = ": hi\n\n";  // a block: the connection worked
  svc.script(keepalive);
  svc.script(empty);
  end_after_sleeps(4);
  start_alert_stream(*t.app);
  t.runtime.wait_idle();
  EXPECT_EQ(sleeps(), (std::vector<std::uint64_t>{5'000, 10'000, 20'000, 5'000}));
  EXPECT_EQ(connections(), 5u);
  EXPECT_TRUE(t.shell.events_named("conn").empty());
}

TEST_F(Stream, AConnectionThatRanItsCourseIsFollowedAtOnce) {
  svc.script(stream_reply(200, {}, 1s));
  t.core().stream_ok = false;  // so that the opening shows as a "conn" event
  start_alert_stream(*t.app);
  ASSERT_TRUE(wait_until([&] { return !t.shell.events_named("conn").empty(); }));
  t.clock.advance(kQuickEndMs);  // silent, but open long enough
  ASSERT_TRUE(wait_until([&] { return connections() == 2; }));
  stop();
  EXPECT_TRUE(sleeps().empty());
}

// A 2xx connection that ends without a byte, by a break or by its time running out, is no
// failure: it reports nothing, and its opening starts the failure back-off over.
TEST(StreamQuiet, AnOpenedConnectionIsNoFailure) {
  FakeService svc;
  TestApp t{TestAppOptions{svc.origin(), HttpClientTestOptions{{}, 800ms}}};
  t.core().vault_state.with([&](LockState& s) {
    s.vault = VaultFile{};
    s.token = SecretString(kToken);
  });
  svc.script(stream_reply(500));
  svc.script(stream_reply(500));
  ScriptedReply cut = stream_reply(200);
  cut.body = "";
  cut.size = 200;
  cut.drop_after = 0;
  svc.script(cut);
  svc.script(stream_reply(200, {}, 30s));  // silent until the client's time runs out
  svc.script(stream_reply(500));
  t.clock.on_sleep = [&](std::uint64_t) {
    if (t.clock.sleeps().size() == 5)
      t.core().stream_gen.fetch_add(1);
  };
  start_alert_stream(*t.app);
  t.runtime.wait_idle();
  EXPECT_EQ(t.shell.events_named("conn"),
            (std::vector<Json>{conn(false, 5), conn(false, 10), conn(true, std::nullopt),
                               conn(false, 5)}));
  // Both quiet ends came at once, so the guard against a tight loop waited, quietly.
  EXPECT_EQ(t.clock.sleeps(), (std::vector<std::uint64_t>{5'000, 10'000, 5'000, 10'000, 5'000}));
}

}  // namespace
}  // namespace zimo
