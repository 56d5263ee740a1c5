// Device linking against the fake service: `link_start`, the poller's runs, and the sealing of
// the token it brings home.

#include "app/commands/link.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "app/session/guards.h"
#include "env_var.h"
#include "fake_service.h"
#include "fakes.h"
#include "lock/sealed_value.h"
#include "lock/vault_json.h"
#include "vault_fixture.h"

namespace zimo {
namespace {

using namespace std::chrono_literals;
using test::EnvVar;
using test::FakeService;
using test::ScriptedReply;
using test::TestApp;
using test::TestAppOptions;

// A device token in the form the app accepts; ATokenOfTheWrongFormIsNotStored shows that its first
// 45 characters alone are refused.
const std::string kToken = test::device_token('k');
// The "linked" event a poller sends when its code runs out or the service's answer cannot complete
// the link.
const Json kExpired = Json{{"linked", false}, {"why", "the code expired — press Connect again"}};

// Answers `link_start` and the poller's requests as scripted; the vault is set up and unlocked.
struct Rig {
  FakeService svc;
  // Points the app at the fake service's origin, so every request in these tests reaches the
  // scripted replies.
  TestApp t{TestAppOptions{svc.origin(), {}}};
  Key32 dek = test::key_filled(7);
  // HOSTNAME is set and COMPUTERNAME is unset, so the device name sent to the start request is
  // "Zimo on desk-1".
  EnvVar host{"HOSTNAME", "desk-1"};
  EnvVar computer{"COMPUTERNAME", std::nullopt};

  Rig() {
    // Puts an unlocked vault (PIN "2468") with its data key in place, so link_start passes its
    // locked and set-up checks and can seal a token under `dek`.
    t.core().vault_state.with([&](LockState& s) {
      s.vault = test::make_vault("2468", dek);
      s.unlocked = true;
      s.dek = dek;
    });
    // The stream a completed link starts finds no stream for this device and is ended during
    // its quiet wait, so every run comes to an end.
    ScriptedReply none;
    none.method = "GET";
    none.path = "/api/desktop/alerts";
    none.status = 404;
    none.body = "{}";
    // One scripted reply serves up to 100 requests, enough for every reconnect the stream makes in
    // one test.
    none.times = 100;
    svc.script(none);
    // Only the stream's 300 000 ms quiet wait bumps stream_gen, which ends the stream; poll sleeps
    // pass through untouched.
    t.clock.on_sleep = [this](std::uint64_t ms) {
      if (ms == 300'000)
        t.core().stream_gen.fetch_add(1);
    };
  }

  // Each call scripts one answer. Answers for the same path are given out in the order scripted,
  // and ScriptedRunToALink relies on that.
  void reply(const std::string& path, int status, std::string body) {
    ScriptedReply r;
    r.path = path;
    r.status = status;
    r.body = std::move(body);
    svc.script(r);
  }
  void start_reply(const Json& body, int status = 200) {
    reply("/api/desktop/device/start", status, to_compact(body));
  }
  void token_reply(int status, std::string body) {
    reply("/api/desktop/device/token", status, std::move(body));
  }
  // Drops the stream's 300 000 ms waits, leaving only the poller's sleeps in the order they
  // happened.
  std::vector<std::uint64_t> poll_sleeps() {
    std::vector<std::uint64_t> out;
    for (auto ms : t.clock.sleeps()) {
      if (ms != 300'000)
        out.push_back(ms);
    }
    return out;
  }
  std::optional<std::string> pending() {
    // Copies the pending device code out under its lock, so the caller holds no reference into
    // shared state.
    return t.core().pending_link.with([](std::optional<std::string>& c) { return c; });
  }
  std::optional<std::string> token_in_memory() {
    return t.core().vault_state.with([](LockState& s) -> std::optional<std::string> {
      if (!s.token)
        return std::nullopt;
      return s.token->str();
    });
  }
  // Counts every request the fake service saw on the token path, whether or not a reply had been
  // scripted for it.
  std::size_t polls() { return svc.requests_to("/api/desktop/device/token").size(); }
};

// Calls a command without waiting for the tasks it leaves running.
std::future<Reply> call_async(TestApp& t, const std::string& name) {
  // The promise is shared because the Responder may be copied and may fire on another thread. The
  // future becomes ready when the reply arrives, while tasks the command started keep running.
  auto answer = std::make_shared<std::promise<Reply>>();
  auto fut = answer->get_future();
  handle_call(*t.app, t.commands,
              CommandCall{name, Json::object(), "main",
                          Responder([answer](Reply r) { answer->set_value(std::move(r)); })});
  return fut;
}

TEST(LinkStart, ScriptedRunToALink) {
  Rig rig;
  rig.start_reply({{"deviceCode", "dc-x"},
                   {"userCode", "ZIMO-1"},
                   {"verifyUrl", "https://q.example/link"},
                   {"bot", "quillmarbot"},
                   {"interval", 28},
                   {"expiresIn", 600}});
  // Ten token replies in all; the poller makes exactly one request per reply until the final "ok".
  rig.token_reply(200, R"({"status":"pending"})");
  // Of the two hinted replies, only one link_hint event comes out, as asserted below.
  rig.token_reply(200, R"({"status":"pending","hint":"no_account"})");
  rig.token_reply(200, R"({"status":"pending","hint":"NO_ACCOUNT"})");
  // The first slow_down raises the wait from 28 s to 30 s; the two after it leave it at 30 s.
  rig.token_reply(200, R"({"status":"slow_down"})");
  rig.token_reply(200, R"({"status":"slow_down"})");
  rig.token_reply(200, R"({"status":"slow_down"})");
  rig.token_reply(404, R"({"status":"pending"})");  // the word decides, not the 404
  // A 500 with no status word and a 503 with a text body do not end the link; polling goes on.
  rig.token_reply(500, R"({})");
  rig.token_reply(503, "down for a moment");
  rig.token_reply(200, R"({"status":"ok","token":")" + kToken + R"(","device":{"id":"d9"}})");

  Reply r = rig.t.call("link_start");
  ASSERT_TRUE(r.has_value()) << r.error();
  // Only bot, expiresIn, userCode and verifyUrl go back to the caller, with keys in ascending
  // order; deviceCode and interval stay inside.
  EXPECT_EQ(r->dump(), R"({"bot":"quillmarbot","expiresIn":600,"userCode":"ZIMO-1",)"
                       R"("verifyUrl":"https://q.example/link"})");

  auto start = rig.svc.requests_to("/api/desktop/device/start");
  ASSERT_EQ(start.size(), 1u);
  EXPECT_EQ(start[0].body, R"({"name":"Zimo on desk-1","platform":"macos"})");
  // Neither the start request nor the polls carry an authorization header; the device is not
  // linked yet.
  EXPECT_EQ(start[0].header("authorization"), "");
  auto polls = rig.svc.requests_to("/api/desktop/device/token");
  ASSERT_EQ(polls.size(), 10u);
  for (const auto& p : polls) {
    EXPECT_EQ(p.body, R"({"deviceCode":"dc-x"})");
    EXPECT_EQ(p.header("authorization"), "");
  }
  // Slowed down from 28 s to 30 s and held there.
  EXPECT_EQ(rig.poll_sleeps(),
            (std::vector<std::uint64_t>{28'000, 28'000, 28'000, 28'000, 30'000, 30'000, 30'000,
                                        30'000, 30'000, 30'000}));
  EXPECT_EQ(rig.t.shell.events_named("link_hint"), std::vector<Json>{"no_account"});
  EXPECT_EQ(rig.t.shell.events_named("linked"),
            std::vector<Json>{Json::parse(R"({"device":{"id":"d9"},"linked":true})")});
  // A completed link clears the pending code.
  EXPECT_EQ(rig.pending(), std::nullopt);

  // Sealed under the data key in the stored record, and held in memory.
  EXPECT_EQ(rig.token_in_memory(), kToken);
  // The vault record is read back from the keychain entry "vault"; its tok field must open under
  // the data key with kTokenLabel and give back the exact token.
  auto stored = vault_from_json(rig.t.keychain.get("vault").value());
  ASSERT_TRUE(stored.has_value() && stored->tok);
  auto opened = open_sealed(rig.dek, *stored->tok, kTokenLabel);
  ASSERT_TRUE(opened);
  EXPECT_EQ(std::string(opened->begin(), opened->end()), kToken);

  // Then the alert stream and the lock report, both with the new token.
  auto stream = rig.svc.requests_to("/api/desktop/alerts");
  ASSERT_FALSE(stream.empty());
  EXPECT_EQ(stream[0].header("authorization"), "Bearer " + kToken);
  auto report = rig.svc.requests_to("/api/desktop/lock");
  ASSERT_EQ(report.size(), 1u);
  // A single lock report follows the link, naming PIN as the method and no Touch ID.
  EXPECT_EQ(report[0].body, R"({"method":"pin","touchId":false})");
}

TEST(LinkStart, RepliesThatEndTheLinkAsExpired) {
  struct Case {
    int status;
    std::string body;
  } cases[] = {
      {404, "{}"},
      {404, "not json"},
      {404, R"({"status":"later"})"},
      {404, R"({"status":7})"},
      {200, R"({"status":"ok"})"},
      {500, R"({"status":"ok","token":5})"},
      {200, R"({"status":"denied"})"},
      {200, R"({"status":"expired"})"},
      {400, R"({"status":"invalid"})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    Rig rig;
    rig.start_reply({{"deviceCode", "dc-1"}, {"interval", 2}});
    // "Pending" with a capital P is not the known word, so the status words are matched
    // case-sensitively.
    rig.token_reply(200, R"({"status":"Pending"})");  // an unknown word without a 404: polled on
    rig.token_reply(c.status, c.body);
    ASSERT_TRUE(rig.t.call("link_start").has_value());
    EXPECT_EQ(rig.polls(), 2u);
    EXPECT_EQ(rig.t.shell.events_named("linked"), std::vector<Json>{kExpired});
    EXPECT_EQ(rig.pending(), std::nullopt);
    EXPECT_EQ(rig.token_in_memory(), std::nullopt);
  }
}

TEST(LinkStart, IntervalAndLifetimeFromTheReply) {
  struct Case {
    Json interval, expires;
    std::uint64_t sleep_ms, lifetime;
  } cases[] = {
      {1, 5000, 2'000, 900},  {0, 0, 2'000, 0},        {45, nullptr, 30'000, 600},
      {2.5, 1.5, 3'000, 600}, {"3", "60", 3'000, 600}, {-4, -1, 3'000, 600},
      {7, 899, 7'000, 899},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.interval.dump() + " " + c.expires.dump());
    Rig rig;
    Json start{{"deviceCode", "dc-1"}};
    if (!c.interval.is_null())
      start["interval"] = c.interval;
    if (!c.expires.is_null())
      start["expiresIn"] = c.expires;
    rig.start_reply(start);
    rig.token_reply(200, R"({"status":"denied"})");
    Reply r = rig.t.call("link_start");
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->at("expiresIn"), c.lifetime);
    // No bot in the start reply comes back as a null bot.
    EXPECT_EQ(r->at("bot"), nullptr);
    ASSERT_FALSE(rig.poll_sleeps().empty());
    EXPECT_EQ(rig.poll_sleeps()[0], c.sleep_ms);
  }
}

TEST(LinkStart, ACodeThatOutlivesItsLifetimeExpires) {
  Rig rig;
  // No token reply is scripted, so the service answers "pending" every time. With expiresIn 0 the
  // poller still makes three polls, each after a 2 s sleep, before it reports the code expired.
  rig.start_reply({{"deviceCode", "dc-1"}, {"interval", 2}, {"expiresIn", 0}});
  ASSERT_TRUE(rig.t.call("link_start").has_value());  // the service keeps saying "pending"
  EXPECT_EQ(rig.poll_sleeps(), (std::vector<std::uint64_t>{2'000, 2'000, 2'000}));
  EXPECT_EQ(rig.polls(), 3u);
  EXPECT_EQ(rig.t.shell.events_named("linked"), std::vector<Json>{kExpired});

  // An unreachable service: no poll is answered, and the link still ends at its deadline.
  TestApp offline;
  offline.core().pending_link.with([](auto& c) { c = "dc-2"; });
  // fetch_add returns the old value, so adding one gives the generation that is current now, which
  // this poller owns.
  const std::uint64_t gen = offline.core().link_gen.fetch_add(1) + 1;
  // Arguments: generation, interval in seconds, lifetime, and an all-zero key that is never used
  // because no token arrives.
  device_token_poller(*offline.app, gen, 2, 0, Key32{});
  EXPECT_EQ(offline.clock.sleeps().size(), 3u);
  EXPECT_EQ(offline.shell.events_named("linked"), std::vector<Json>{kExpired});
}

TEST(LinkStart, CancelDuringASleepEndsSilently) {
  Rig rig;
  rig.start_reply({{"deviceCode", "dc-1"}, {"interval", 4}});
  // Cancels during the second sleep, which comes after the first poll. The poller wakes to a
  // changed generation and stops without a poll or an event.
  rig.t.clock.on_sleep = [&](std::uint64_t) {
    if (rig.t.clock.sleeps().size() == 2)
      cancel_link(*rig.t.app);
  };
  ASSERT_TRUE(rig.t.call("link_start").has_value());
  EXPECT_EQ(rig.polls(), 1u);
  EXPECT_TRUE(rig.t.shell.events_named("linked").empty());
  EXPECT_EQ(rig.pending(), std::nullopt);
}

// A newer link started while an older poller sleeps: the older one ends without ever asking
// with the newer link's code, so only the newer poller acts on that code's answer.
TEST(LinkStart, AnOlderPollerNeverUsesANewerCode) {
  Rig rig;
  rig.t.core().pending_link.with([](auto& c) { c = "dc-old"; });
  const std::uint64_t gen = rig.t.core().link_gen.fetch_add(1) + 1;
  // Each sleep swaps in a newer code and advances the generation. The poller, holding the older
  // generation, must stop before it polls at all.
  rig.t.clock.on_sleep = [&](std::uint64_t) {
    rig.t.core().pending_link.with([](auto& c) { c = "dc-new"; });
    rig.t.core().link_gen.fetch_add(1);
  };
  device_token_poller(*rig.t.app, gen, 2, 600, rig.dek);
  EXPECT_EQ(rig.polls(), 0u);
  // No events at all: an outdated poller does not even report expiry.
  EXPECT_TRUE(rig.t.shell.events().empty());
  EXPECT_EQ(rig.pending(), "dc-new");
}

TEST(LinkStart, ATokenOfTheWrongFormIsNotStored) {
  Rig rig;
  rig.start_reply({{"deviceCode", "dc-1"}});
  // The token is cut to 45 characters, so it fails the form check before it is sealed.
  rig.token_reply(200, R"({"status":"ok","token":")" + kToken.substr(0, 45) + R"("})");
  ASSERT_TRUE(rig.t.call("link_start").has_value());
  EXPECT_EQ(rig.t.shell.events_named("linked"),
            std::vector<Json>{
                Json::parse(R"({"linked":false,"why":"couldn't save the login: bad token"})")});
  EXPECT_EQ(rig.pending(), "dc-1");  // a failed save leaves the code in place
  EXPECT_EQ(rig.token_in_memory(), std::nullopt);
  // Without a stored token the alert stream is never started.
  EXPECT_TRUE(rig.svc.requests_to("/api/desktop/alerts").empty());
}

TEST(LinkStart, AFailedSaveLeavesTheLoginAsItWas) {
  Rig rig;
  rig.start_reply({{"deviceCode", "dc-1"}});
  rig.token_reply(200, R"({"status":"ok","token":")" + kToken + R"("})");
  // Every keychain write now fails with this message; the "linked" event passes it on after
  // "couldn't save the login: ".
  rig.t.keychain.fail_writes = "keychain: the collection is locked";
  ASSERT_TRUE(rig.t.call("link_start").has_value());
  EXPECT_EQ(rig.t.shell.events_named("linked"),
            std::vector<Json>{Json::parse(R"({"linked":false,)"
                                          R"("why":"couldn't save the login: keychain: the )"
                                          R"(collection is locked"})")});
  // No sealed token stays behind in memory, so the guards do not take the app for locked.
  EXPECT_FALSE(rig.t.core().vault_state.with([](LockState& s) { return s.vault->tok; }));
  // The session reports "not connected", not locked, because no sealed token was left on the
  // vault.
  EXPECT_EQ(session_token(*rig.t.app).error(), kNotConnected);
}

TEST(LinkStart, Refusals) {
  struct Case {
    int status;
    std::string body;
    std::optional<std::size_t> size;
    std::string error;
  } cases[] = {
      {500, R"({"error":")" + std::string(250, 'e') + R"("})", {}, std::string(250, 'e')},
      {500, "{}", {}, "couldn't start linking"},
      {404, R"({"error":5})", {}, "couldn't start linking"},
      {200, R"({"deviceCode":123})", {}, "bad response"},
      {200, "not json", {}, "bad response"},
      {200, "{}", 524'289, "response too large"},
      {503, "{}", 524'289, "E_SERVER"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    Rig rig;
    ScriptedReply r;
    r.path = "/api/desktop/device/start";
    r.status = c.status;
    r.body = c.body;
    r.size = c.size;
    rig.svc.script(r);
    EXPECT_EQ(rig.t.call("link_start").error(), c.error);
    // Every refusal leaves the link generation at 0, no pending code and no poll, so no poller was
    // started.
    EXPECT_EQ(rig.t.core().link_gen.load(), 0u);
    EXPECT_EQ(rig.pending(), std::nullopt);
    EXPECT_EQ(rig.polls(), 0u);
  }

  // This app has no fake service origin, so the start request cannot connect and the error is
  // E_NET.
  TestApp offline;
  offline.core().vault_state.with([](LockState& s) {
    s.vault = VaultFile{};
    s.unlocked = true;
    s.dek = Key32{};
  });
  EXPECT_EQ(offline.call("link_start").error(), "E_NET");

  Rig rig;
  rig.t.core().vault_state.with([](LockState& s) {
    s.unlocked = false;
    s.dek.reset();
  });
  // The locked check comes first while the vault exists; removing the vault gives E_SETUP. Neither
  // case sends any request or event.
  EXPECT_EQ(rig.t.call("link_start").error(), "E_LOCKED");
  rig.t.core().vault_state.with([](LockState& s) { s.vault.reset(); });
  EXPECT_EQ(rig.t.call("link_start").error(), "E_SETUP");
  EXPECT_TRUE(rig.svc.requests().empty());
  EXPECT_TRUE(rig.t.shell.events().empty());
}

TEST(DeviceName, FromTheEnvironment) {
  struct Case {
    std::optional<std::string> host, computer;
    std::string name;
  } cases[] = {
      {"desk-1", "pc", "Zimo on desk-1"},
      {"", "pc-7", "Zimo on pc-7"},
      {std::nullopt, std::nullopt, "Zimo on Mac"},
      {"\xFF\xFE", std::nullopt, "Zimo on Mac"},
      {std::string(40, 'h'), std::nullopt, "Zimo on " + std::string(24, 'h')},
      {"ünïcödé-hôst-with-a-long-name", std::nullopt, "Zimo on ünïcödé-hôst-with-a-long"},
  };
  for (const auto& c : cases) {
    EnvVar host("HOSTNAME", c.host);
    EnvVar computer("COMPUTERNAME", c.computer);
    EXPECT_EQ(device_name(), c.name);
  }
}

// A link still waiting when the login is reset, and a new PIN set before the service's approval
// arrives: the token must not be sealed under the old data key into the new vault.
TEST(LinkStart, ALinkDoesNotOutliveTheLoginItStartedIn) {
  // One pass resets the login by unlinking; the other only replaces the vault with one under a new
  // key.
  for (bool reset_by_unlink : {true, false}) {
    SCOPED_TRACE(reset_by_unlink ? "unlink reset" : "vault replaced");
    Rig rig;
    rig.start_reply({{"deviceCode", "dc-1"}});
    ScriptedReply approved;
    approved.path = "/api/desktop/device/token";
    approved.body = R"({"status":"ok","token":")" + kToken + R"("})";
    // The approval is held back 1.5 s, so the login change below happens while that poll is still
    // in flight.
    approved.delay = 1500ms;  // the approval is on its way while the login changes
    rig.svc.script(approved);

    auto link = call_async(rig.t, "link_start");
    ASSERT_EQ(link.wait_for(10s), std::future_status::ready);
    ASSERT_TRUE(link.get().has_value());
    // Waits up to about 5 s (500 × 10 ms) for the poller's first request to reach the service.
    for (int i = 0; i < 500 && rig.polls() == 0; ++i)
      std::this_thread::sleep_for(10ms);
    ASSERT_EQ(rig.polls(), 1u);

    if (reset_by_unlink) {
      rig.t.core().vault_state.with([](LockState& s) {
        // Unlink is called with the vault locked, the state a PIN reset leaves behind.
        s.unlocked = false;
        s.dek.reset();
      });
      auto unlinked = call_async(rig.t, "unlink");
      ASSERT_EQ(unlinked.wait_for(10s), std::future_status::ready);
    }
    // The new vault and key differ from those the link started with, so sealing under the old key
    // would store a token this vault cannot open.
    const Key32 fresh = test::key_filled(9);
    rig.t.core().vault_state.with([&](LockState& s) {
      s.vault = test::make_vault("1357", fresh);
      s.unlocked = true;
      s.dek = fresh;
    });
    // Lets the delayed approval arrive and the poller finish before anything is checked.
    rig.t.runtime.wait_idle();

    EXPECT_EQ(rig.token_in_memory(), std::nullopt);
    EXPECT_FALSE(rig.t.core().vault_state.with([](LockState& s) { return s.vault->tok; }));
    std::vector<Json> linked = rig.t.shell.events_named("linked");
    if (reset_by_unlink) {
      // The only "linked" event is the one the reset sends; the late approval adds none.
      ASSERT_EQ(linked.size(), 1u);  // the reset's own
      EXPECT_TRUE(linked[0].at("why").get<std::string>().starts_with("PIN reset"));
      EXPECT_EQ(rig.pending(), std::nullopt);
    } else {
      // When the vault is only replaced, the poller treats the approval as the end of a code that
      // no longer applies and reports it as expired.
      EXPECT_EQ(linked, std::vector<Json>{kExpired});
    }
  }
}

}  // namespace
}  // namespace zimo
