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
  return lock_status_json(app, app.core->vault_state.view());
}

Json lock_status_json(App& app, const LockView& view) {
  const std::uint64_t now = app.now_ms();
  std::uint64_t wait = 0;
  if (view.until > now)
    wait = std::min(view.until - now, kLastWaitMs);  // as the next check will clamp
  Json kind = nullptr;
  if (view.vault)
    kind = view.kind == SecretKind::Pass ? "pass" : "pin";
  return Json{
      {"bio", app.core->bio_available},
      {"fails", view.fails},
      {"kind", std::move(kind)},
      {"live", view.live},
      {"locked", !view.vault || !view.unlocked},
      {"maxFails", kMaxFails},
      {"policy", policy_json(view.policy)},
      // A record that could not be read is not offered for setup: the page shows the lock,
      // and the next check reads the keychain again.
      {"setup", !view.vault && !view.vault_unread},
      {"tampered", view.tampered},
      {"waitMs", wait},
  };
}

void emit_lock(App& app, std::optional<std::string> why) {
  Json status = lock_status_json(app);
  status["why"] = why ? Json(std::move(*why)) : Json(nullptr);
  app.shell().emit("lock", status);
}

}  // namespace zimo
