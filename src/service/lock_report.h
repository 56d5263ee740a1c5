#pragma once
// Background report to the service of how the desktop is protected.

#include "base/secure.h"
#include "lock/lock_state.h"
#include "service/http_client.h"

namespace zimo {

// POST /api/desktop/lock {method: "pin" | "pass", touchId}; the outcome is dropped. Blocking:
// runs as its own task.
void send_lock_method(HttpClient& client, const SecretString& token, SecretKind kind,
                      bool touch_id);

}  // namespace zimo
