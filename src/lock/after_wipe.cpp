#include "lock/after_wipe.h"

#include "core/lock_status.h"
#include "core/session_events.h"

namespace zimo {

void after_wipe(App& app, std::optional<SecretString> token_before) {
  app.core->stream_gen.fetch_add(1);
  app.clock().wake();  // a stream asleep in its back-off ends now
  app.core->proposals.with([](auto& proposals) { proposals.clear(); });
  if (token_before && app.seams.server_logout) {
    // Its own task, so the page hears of the wipe without waiting on the network.
    app.runtime.spawn([logout = app.seams.server_logout,
                       token = std::move(*token_before)]() mutable { logout(std::move(token)); });
  }
  app.shell().emit("linked", linked_lost(kWipedWhy));
  emit_lock(app, "wiped");
}

}  // namespace zimo
