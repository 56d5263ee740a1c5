#include "app/session/lock_status.h"

#include <algorithm>

namespace zimo {

Json policy_json(const Policy& p) {
  return Json{{"everyTrade", p.everyTrade},   {"gateViews", p.gateViews},
              {"hideDetails", p.hideDetails}, {"idleMin", p.idleMin},
              {"onLaunch", p.onLaunch},       {"onSleep", p.onSleep},
              {"touchId", p.touchId}};
}

Json lock_status_json(App& app) {
  const bool bio = app.core->bio_available;
  return app.core->vault_state.with([&](LockState& state) {
    const std::uint64_t now = app.now_ms();
    const VaultFile* vault = state.vault ? &*state.vault : nullptr;
    std::uint64_t wait = 0;
    if (vault && vault->attempts.until > now)
      wait = std::min(vault->attempts.until - now, kLastWaitMs);  // as the next check will clamp
    Json kind = nullptr;
    if (vault)
      kind = vault->kind == SecretKind::Pass ? "pass" : "pin";
    return Json{
        {"bio", bio},
        {"fails", vault ? vault->attempts.fails : 0u},
        {"kind", std::move(kind)},
        {"live", state.token.has_value()},
        {"locked", !vault || !state.unlocked},
        {"maxFails", kMaxFails},
        {"policy", policy_json(vault ? vault->policy : Policy{})},
        // A record that could not be read is not offered for setup: the page shows the lock,
        // and the next check reads the keychain again.
        {"setup", vault == nullptr && !state.vault_unread},
        {"tampered", state.tampered},
        {"waitMs", wait},
    };
  });
}

void emit_lock(App& app, std::optional<std::string> why) {
  Json status = lock_status_json(app);
  status["why"] = why ? Json(std::move(*why)) : Json(nullptr);
  app.shell().emit("lock", status);
}

}  // namespace zimo
