#include "app/session/after_wipe.h"

#include "app/commands/link.h"
#include "app/session/lock_status.h"
#include "app/session/session_events.h"

namespace zimo {

void after_wipe(App& app, std::optional<SecretString> token_before) {
  // A link still pending would seal its token under the data key that was just wiped.
  end_session(app, PendingLink::Cancel);
  // The logout runs as a task of its own, so the page hears of the wipe without waiting.
  if (token_before)
    app.tasks.get().server_logout(app, std::move(*token_before));
  app.shell().emit("linked", linked_lost(kWipedWhy));
  emit_lock(app, "wiped");
}

}  // namespace zimo
