/*
 * Starts a device link with the service and polls in a task until the user approves it, the code
 * expires or the link is cancelled. `link_gen` is a generation counter: `link_start` and
 * `cancel_link` each bump it, and a poller whose own generation no longer matches ends without an
 * event. `pending_link` holds the device code being polled. Waking the clock cuts short a poller's
 * sleep so that it notices the change at once. An approved token is sealed into the vault under
 * the data key copied when the link started.
 */
#include "app/commands/link.h"

#include <sodium.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <utility>

#include "app/session/guards.h"
#include "app/session/session_events.h"
#include "app/tasks/alert_stream.h"
#include "base/utf8.h"
#include "lock/device_token.h"
#include "lock/policy_seal.h"
#include "lock/sealed_value.h"
#include "lock/vault_store.h"
#include "service/api.h"

namespace zimo {

namespace {

// When the service returns this hint with "pending", it is passed on to the page as "link_hint".
constexpr std::string_view kHintNoAccount = "no_account";

Json or_null(const Json& value, std::string_view key) {
  const Json* v = json_member(value, key);
  return v ? *v : Json(nullptr);
}

// An absent or non-string member gives an empty string. `has_text` tells that case apart from a
// real empty string, so the two are used together.
std::string text_of(const Json& value, std::string_view key) {
  const Json* v = json_member(value, key);
  return v && v->is_string() ? v->get<std::string>() : std::string();
}

bool has_text(const Json& value, std::string_view key) {
  const Json* v = json_member(value, key);
  return v && v->is_string();
}

// The poller of one link.
class Poller {
 public:
  // The deadline is taken once, from uptime; a lifetime of 600 s ends polling 600000 ms plus
  // `kDeadlineGraceMs` later.
  Poller(App& app, std::uint64_t gen, std::uint32_t interval_s, std::uint64_t lifetime_s,
         const Key32& dek)
      : app_(app),
        core_(*app.core),
        gen_(gen),
        interval_s_(interval_s),
        deadline_(app.clock().uptime_ms() + lifetime_s * 1000 + kDeadlineGraceMs),
        dek_(dek) {}

  // Each round checks the deadline and cancellation, sleeps (a wake cuts the sleep short), checks
  // again, then posts the code. A failed request or an unrecognised reply is simply retried on the
  // next round.
  void run() {
    for (;;) {
      if (app_.clock().uptime_ms() >= deadline_ || cancelled())
        return stop();
      (void)app_.runtime.sleep_for(std::chrono::seconds(interval_s_),
                                   [this] { return cancelled(); });
      // A newer link may have put its own code in place while this one slept.
      if (cancelled())
        return;
      // The code is read under its lock. Having none means `cancel_link` or `stop` has cleared it.
      auto code = core_.pending_link.with([](std::optional<std::string>& c) { return c; });
      if (!code)
        return;  // cancelled
      auto reply = post_json_unauthenticated(*core_.client, "/api/desktop/device/token",
                                             Json{{"deviceCode", *code}});
      if (!reply)
        continue;  // asked again next time
      auto& [status, value] = *reply;
      const std::string word = text_of(value, "status");
      const bool has_word = has_text(value, "status");
      // An "ok" without a token string ends the link as expired.
      if (has_word && word == "ok") {
        if (has_text(value, "token"))
          return finish(value);
        return stop();
      }
      if (has_word && word == "pending") {
        if (has_text(value, "hint") && text_of(value, "hint") == kHintNoAccount)
          app_.shell().emit("link_hint", Json(kHintNoAccount));
        continue;
      }
      if (has_word && word == "slow_down") {
        // Each "slow_down" adds 2 seconds, up to `kMaxPollS`; for example 5 becomes 7, then 9.
        interval_s_ = std::min(interval_s_ + 2, kMaxPollS);
        continue;
      }
      if (has_word && (word == "denied" || word == "expired" || word == "invalid"))
        return stop();
      // A 404 with no recognised status word ends the link.
      if (status == 404)
        return stop();
    }
  }

 private:
  bool cancelled() const { return core_.link_gen.load() != gen_; }

  // A cancelled poller leaves `pending_link` and the events to the newer link. Otherwise it clears
  // the code and tells the page the code expired.
  void stop() {
    if (cancelled())
      return;
    core_.pending_link.with([](std::optional<std::string>& c) { c.reset(); });
    app_.shell().emit("linked", linked_lost(kCodeExpired));
  }

  // The token goes into a `SecretString`, then the plain copy inside the reply is zeroed so it
  // does not stay in the JSON. The vault check and the store both run under the vault lock, so a
  // wipe cannot slip between them.
  void finish(Json& value) {
    auto& text = value["token"].get_ref<std::string&>();
    const SecretString token(text);
    sodium_memzero(text.data(), text.size());
    Keychain& keychain = app_.platform.keychain;
    auto stored = core_.vault_state.with(
        [&](LockState& s) -> std::optional<std::expected<void, std::string>> {
          // The login this link's key belongs to was wiped (and perhaps set up anew) since the
          // link started: a token sealed under the old key would never open, so the link ends
          // like a cancelled or expired one.
          const bool key_gone = !s.vault || !policy_mac_ok(dek_, s.vault->policy, s.vault->mac);
          if (key_gone && (s.vault || cancelled()))
            return std::nullopt;
          return store_device_token(keychain, s, token, dek_);
        });
    // A key that no longer matches the vault ends the link through `stop`, like an expired code.
    if (!stored)
      return stop();
    // A failed store reports the keychain's error to the page with the save-failed prefix.
    if (!*stored) {
      app_.shell().emit("linked", linked_lost(std::string(kSaveFailed) + stored->error()));
      return;
    }
    core_.pending_link.with([](std::optional<std::string>& c) { c.reset(); });
    app_.shell().emit("linked", linked_done(or_null(value, "device")));
    // Only after a token is stored do the alert stream start and the lock method get reported.
    app_.tasks.get().start_alert_stream(app_);
    report_lock_method(app_);
  }

  App& app_;
  Core& core_;
  const std::uint64_t gen_;
  std::uint32_t interval_s_;
  const std::uint64_t deadline_;
  const Key32 dek_;  // zeroes itself when the poller ends
};

// The data key is copied under the vault lock. There is no request without a vault (`kErrSetup`)
// or while locked (`kErrLocked`).
Reply link_start(App& app, const Call&) {
  Core& core = *app.core;
  auto dek = core.vault_state.with([](LockState& s) -> std::expected<Key32, std::string> {
    if (!s.vault)
      return std::unexpected(std::string(kErrSetup));
    if (!s.dek)
      return std::unexpected(std::string(kErrLocked));
    return *s.dek;
  });
  if (!dek)
    return std::unexpected(dek.error());

  const Json body{{"name", device_name()}, {"platform", "macos"}};
  auto reply = post_json_unauthenticated(*core.client, "/api/desktop/device/start", body);
  if (!reply)
    return std::unexpected(api_error_code(reply.error()));
  const auto& [status, value] = *reply;
  // On a non-2xx status, the service's own error text is used when it is present.
  if (status < 200 || status > 299) {
    if (has_text(value, "error"))
      return std::unexpected(text_of(value, "error"));
    return std::unexpected(std::string("couldn't start linking"));
  }
  if (!has_text(value, "deviceCode"))
    return std::unexpected(std::string("bad response"));

  const std::uint32_t interval = poll_interval_s(value);
  const std::uint64_t lifetime = link_lifetime_s(value);
  // The code is stored before the generation is bumped, so the new poller finds it on its first
  // round.
  core.pending_link.with([&](std::optional<std::string>& c) { c = text_of(value, "deviceCode"); });
  // `fetch_add` returns the old value, so gen is the new one; for example 3 becomes 4. This poller
  // stays current until the next `link_start` or `cancel_link`.
  const std::uint64_t gen = core.link_gen.fetch_add(1) + 1;
  app.clock().wake();  // an older poller asleep ends now, before it could use the new code
  // The key is captured by value, so the poller owns its copy.
  app.runtime.spawn([&app, gen, interval, lifetime, key = *dek] {
    device_token_poller(app, gen, interval, lifetime, key);
  });
  // `expiresIn` is the same lifetime that sets the poller's deadline.
  return Json{{"bot", or_null(value, "bot")},
              {"expiresIn", lifetime},
              {"userCode", or_null(value, "userCode")},
              {"verifyUrl", or_null(value, "verifyUrl")}};
}

}  // namespace

void cancel_link(App& app) {
  // The generation is bumped before the code is cleared, so a poller that then finds no code is
  // already cancelled and `stop` would emit nothing.
  app.core->link_gen.fetch_add(1);
  app.core->pending_link.with([](std::optional<std::string>& c) { c.reset(); });
  app.clock().wake();  // a poller asleep between polls ends now
}

// `dek` is taken by value and passed into the `Poller`, which holds it for the whole run.
void device_token_poller(App& app, std::uint64_t gen, std::uint32_t interval_s,
                         std::uint64_t lifetime_s, Key32 dek) {
  Poller(app, gen, interval_s, lifetime_s, dek).run();
}

void register_link_commands(CommandTable& table) {
  table.add("link_start", RunsOn::Task, link_start);
}

}  // namespace zimo
