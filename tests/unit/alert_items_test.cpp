// What an alert becomes for the page and the notification, by lock state and window; and the
// "conn" reports.

#include <gtest/gtest.h>

#include "app/tasks/alert_stream.h"
#include "fakes.h"

namespace zimo {
namespace {

using test::TestApp;

// The extra fields "level" and "x" show that redaction drops unknown fields and replaces the
// level.
const Json kFill = Json::parse(R"({"id":7,"kind":"fill","title":"Bought 1 PEPE","body":"at $0.1",
                                   "ev":{"e":"trade_fill","sym":"PEPE"},"level":"good","x":[1]})");

// Builds the expected redacted form: a fixed body, level "info" and `redacted` true. `at`,
// `event`, `id` and `kind` are carried over, and the title depends on the kind.
Json redacted(Json at, Json event, Json id, std::string kind, std::string title) {
  return Json{{"at", std::move(at)},       {"body", "Unlock Zimo for the details."},
              {"event", std::move(event)}, {"id", std::move(id)},
              {"kind", std::move(kind)},   {"level", "info"},
              {"redacted", true},          {"title", std::move(title)}};
}

TEST(AlertItem, RedactedItem) {
  EXPECT_EQ(redact_alert(kFill), redacted(nullptr, "trade_fill", 7, "fill", "🍌 A trade filled"));
  // The dump also pins the serialized form, keys in alphabetical order.
  EXPECT_EQ(redact_alert(kFill).dump(),
            R"({"at":null,"body":"Unlock Zimo for the details.","event":"trade_fill","id":7,)"
            R"("kind":"fill","level":"info","redacted":true,"title":"🍌 A trade filled"})");

  // These cases expect an empty event name or one of 24 lowercase letters to be kept. A capital
  // letter, a digit or 25 letters turns it into null. Kinds are matched case-sensitively, so
  // "Fill" gets the generic title. A non-string kind becomes "", and a non-object alert gives all
  // nulls.
  struct Case {
    Json data;
    Json want;
  } cases[] = {
      {Json::parse(R"({"at":1700000000123,"id":"a1","kind":"exit","ev":{"e":""}})"),
       redacted(1700000000123, "", "a1", "exit", "🍌 A position closed")},
      {Json::parse(R"({"at":"soon","kind":"order","ev":{"e":"Trade_fill"}})"),
       redacted("soon", nullptr, nullptr, "order", "🍌 An order finished")},
      {Json::parse(R"({"kind":"watch","ev":{"e":"abcdefghijklmnopqrstuvwxy"}})"),  // 25 letters
       redacted(nullptr, nullptr, nullptr, "watch", "👀 A wallet you watch moved")},
      {Json::parse(R"({"kind":"call","ev":{"e":"abcdefghijklmnopqrstuvwx"}})"),  // 24 letters
       redacted(nullptr, "abcdefghijklmnopqrstuvwx", nullptr, "call", "🏃 New call")},
      {Json::parse(R"({"kind":"Fill","ev":{"e":"new_call2"}})"),
       redacted(nullptr, nullptr, nullptr, "Fill", "🍌 New alert")},
      {Json::parse(R"({"kind":5,"ev":"fill"})"),
       redacted(nullptr, nullptr, nullptr, "", "🍌 New alert")},
      {Json::parse(R"([1,2])"), redacted(nullptr, nullptr, nullptr, "", "🍌 New alert")},
  };
  for (const auto& c : cases)
    EXPECT_EQ(redact_alert(c.data), c.want) << c.data;
}

enum class Vault { None, LockedHidden, LockedShown, Unlocked };

void set_vault(TestApp& t, Vault v) {
  t.core().vault_state.with([&](LockState& s) {
    if (v == Vault::None)
      return;
    s.vault = VaultFile{};
    // Only `LockedShown` clears `hideDetails`; `Unlocked` also hides, to show that unlocking alone
    // reveals details.
    s.vault->policy.hideDetails = v != Vault::LockedShown;
    s.unlocked = v == Vault::Unlocked;
    if (s.unlocked)
      s.dek = Key32{};
  });
}

TEST(AlertItem, DetailsFollowTheLockAndNotificationsTheWindow) {
  const Json hidden = redact_alert(kFill);
  struct Case {
    Vault vault;
    bool details;
  } vaults[] = {{Vault::None, false},
                {Vault::LockedHidden, false},
                {Vault::LockedShown, true},
                {Vault::Unlocked, true}};
  struct Window {
    bool exists, visible, notified;
  } windows[] = {{true, false, true}, {true, true, false}, {false, false, false}};
  // A fresh TestApp for each of the 4×3 pairs keeps events and notifications from one case out of
  // the next.
  for (const auto& v : vaults) {
    for (const auto& w : windows) {
      TestApp t;
      set_vault(t, v.vault);
      t.shell.window_exists = w.exists;
      t.shell.visible = w.visible;
      deliver_alert(*t.app, kFill);
      const Json want = v.details ? kFill : hidden;
      EXPECT_EQ(t.shell.events_named("alert"), std::vector<Json>{want});
      std::vector<std::pair<std::string, std::string>> shown;
      // A notification is expected only when the window exists but is hidden, and it carries
      // details only where the page gets them.
      if (w.notified && v.details)
        shown = {{"Bought 1 PEPE", "at $0.1"}};
      else if (w.notified)
        shown = {{"🍌 A trade filled", "Unlock Zimo for the details."}};
      EXPECT_EQ(t.notifier.shown(), shown);
    }
  }
}

TEST(AlertItem, NotificationTextsFallBack) {
  TestApp t;
  set_vault(t, Vault::Unlocked);
  deliver_alert(*t.app, Json::parse(R"({"title":3,"id":1})"));
  deliver_alert(*t.app, Json::parse(R"("just text")"));
  using Shown = std::vector<std::pair<std::string, std::string>>;
  // A non-string title and an alert that is not an object both fall back to "Zimo" and an empty
  // body, while the page still receives the alert unchanged.
  EXPECT_EQ(t.notifier.shown(), (Shown{{"Zimo", ""}, {"Zimo", ""}}));
  EXPECT_EQ(t.shell.events_named("alert").back(), "just text");
}

TEST(ConnState, OnlyChangesAreReported) {
  TestApp t;
  emit_conn(*t.app, true, 0);  // the first connection after start-up: nothing
  emit_conn(*t.app, false, 5);
  emit_conn(*t.app, false, 10);  // every failure
  emit_conn(*t.app, true, 0);    // the recovery
  // A repeated success after the recovery is expected to be reported no more.
  emit_conn(*t.app, true, 0);
  EXPECT_EQ(t.shell.events_named("conn"),
            (std::vector<Json>{Json::parse(R"({"ok":false,"retryS":5})"),
                               Json::parse(R"({"ok":false,"retryS":10})"),
                               Json::parse(R"({"ok":true,"retryS":null})")}));
}

TEST(AlertPath, Query) {
  // `since` is the cursor, and the two flags are written as 1 or 0.
  EXPECT_EQ(alert_path(1'699'999'700'000, false, true),
            "/api/desktop/alerts?since=1699999700000&calls=0&idle=1");
  EXPECT_EQ(alert_path(0, true, false), "/api/desktop/alerts?since=0&calls=1&idle=0");
}

}  // namespace
}  // namespace zimo
