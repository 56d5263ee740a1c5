/*
 * Tests how calls are dispatched to commands. Command names must match exactly. Args reports bad
 * arguments as messages that name the key, the command and the reason. Under concurrent load, work
 * runs on task or main threads and each call gets exactly one reply, with a thrown exception
 * turned into an error reply. A Responder and its copies deliver only the first reply. link_cancel
 * moves the link generation forward on every call.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "app/dispatcher.h"
#include "base/args.h"
#include "fakes.h"

namespace zimo {
namespace {

using test::TestApp;

TEST(Dispatcher, NamesMatchExactly) {
  TestApp t;
  // Case, surrounding spaces, a trailing newline and the empty name all miss. The error text
  // embeds the name exactly as it was sent.
  for (std::string name : {"Ready", "ready ", " ready", "READY", "", "readyx", "ready\n"}) {
    Reply r = t.call(name);
    ASSERT_FALSE(r.has_value()) << name;
    EXPECT_EQ(r.error(), "Command " + name + " not found");
  }
  // A failed lookup does not show the window; only the real "ready" does.
  EXPECT_FALSE(t.shell.visible);
  EXPECT_TRUE(t.call("ready").has_value());
  EXPECT_TRUE(t.shell.visible);
}

TEST(Dispatcher, ArgumentErrorsNameKeyCommandAndReason) {
  Json obj = {{"s", "text"}, {"n", 1.5}, {"b", true}, {"z", nullptr}};
  Args a("unlock", obj);
  // The message always has the form "invalid args `key` for command `cmd`: reason", and the reason
  // differs between a missing key and a wrong type.
  EXPECT_EQ(
      a.text("secret").error(),
      "invalid args `secret` for command `unlock`: command unlock missing required key secret");
  EXPECT_EQ(a.text("n").error(),
            "invalid args `n` for command `unlock`: invalid type: number, expected a string");
  EXPECT_EQ(a.boolean("s").error(),
            "invalid args `s` for command `unlock`: invalid type: string, expected a boolean");
  EXPECT_EQ(a.number("b").error(),
            "invalid args `b` for command `unlock`: invalid type: boolean, expected a number");
  EXPECT_FALSE(a.text("z").has_value());  // null is not text
  // Text or null: missing and null are absent; empty text stays text; other types fail.
  EXPECT_EQ(a.text_or_null("missing").value(), std::nullopt);
  EXPECT_EQ(a.text_or_null("z").value(), std::nullopt);
  EXPECT_EQ(Args("unlock", Json{{"secret", ""}}).text_or_null("secret").value(),
            std::optional<std::string>(""));
  EXPECT_FALSE(a.text_or_null("n").has_value());
  // Arguments that are not an object read as if every key were missing.
  EXPECT_FALSE(Args("x", Json::array()).text("k").has_value());
  // value() returns the raw JSON, so a present null comes back as null and not as an error.
  EXPECT_TRUE(a.value("z").value().is_null());
}

TEST(Dispatcher, EveryCallAnsweredOnceUnderLoad) {
  TestApp t;
  CommandTable table;
  std::atomic<int> ran{0};
  // Task commands run off the calling thread. Every seventh odd index throws, and the dispatcher
  // must turn the exception's message into an error reply.
  table.add("work", RunsOn::Task, [&](App&, const Call& c) -> Reply {
    ran++;
    ZIMO_TRY(n, c.args.number("n"));
    if (static_cast<int>(n) % 7 == 0)
      throw std::runtime_error("boom");
    return Json(n);
  });
  table.add("inline", RunsOn::Main, [](App&, const Call&) -> Reply { return Json("ok"); });
  constexpr int kCalls = 1000;
  // One atomic counter per call detects a second reply or a missing one. A plain int could not be
  // checked safely across threads.
  std::vector<std::atomic<int>> answers(kCalls);
  std::vector<Reply> replies(kCalls);
  std::vector<std::thread> callers;
  for (int k = 0; k < 4; ++k) {
    callers.emplace_back([&, k] {
      // Caller k takes indexes k, k+4, k+8 and so on, so the four threads cover each of the 1000
      // indexes exactly once.
      for (int i = k; i < kCalls; i += 4) {
        std::string name = i % 2 ? "work" : "inline";
        handle_call(*t.app, table,
                    CommandCall{name, Json{{"n", i}}, "main", Responder([&, i](Reply r) {
                                  replies[i] = std::move(r);
                                  answers[i]++;
                                })});
      }
    });
  }
  for (auto& c : callers)
    c.join();
  // Task-run commands may still be running after the callers return; this waits for them before
  // the replies are read.
  t.runtime.wait_idle();
  for (int i = 0; i < kCalls; ++i) {
    ASSERT_EQ(answers[i].load(), 1) << i;
    // Even indexes went to "inline", so 14 gets "ok" even though 14 % 7 == 0; only odd multiples
    // of 7, such as 7 and 21, throw.
    if (i % 2 == 0) {
      EXPECT_EQ(replies[i].value(), "ok");
    } else if (i % 7 == 0) {
      EXPECT_EQ(replies[i].error(), "boom");
    } else {
      EXPECT_EQ(replies[i].value(), i);
    }
  }
  // Only the 500 odd-indexed calls ran the work handler.
  EXPECT_EQ(ran.load(), kCalls / 2);
}

TEST(Dispatcher, ResponderTakesOneReply) {
  int sent = 0;
  Responder r([&](Reply) { ++sent; });
  // The copy shares the original's one-shot state: the first call is delivered, and the copy's
  // call and the later error are dropped.
  Responder copy = r;
  r(Json(1));
  copy(Json(2));
  r(std::unexpected(std::string("late")));
  EXPECT_EQ(sent, 1);
}

TEST(ShellCommands, LinkCancelAlwaysAdvancesGeneration) {
  TestApp t;
  // With nothing pending, the generation still goes from 0 to 1. A second call clears a pending
  // code and moves it to 2.
  EXPECT_EQ(t.call("link_cancel").value(), nullptr);
  EXPECT_EQ(t.core().link_gen.load(), 1u);
  t.core().pending_link.with([](auto& c) { c = "ABCD-1234"; });
  EXPECT_EQ(t.call("link_cancel").value(), nullptr);
  EXPECT_EQ(t.core().link_gen.load(), 2u);
  EXPECT_FALSE(t.core().pending_link.with([](auto& c) { return c.has_value(); }));
}

}  // namespace
}  // namespace zimo
