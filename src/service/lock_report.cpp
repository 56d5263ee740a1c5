/*
 * Posts the lock method, "pass" for SecretKind::Pass and "pin" for any other kind, together with
 * the touchId flag.
 */
#include "service/lock_report.h"

#include "service/api.h"

namespace zimo {

void send_lock_method(HttpClient& client, const SecretString& token, SecretKind kind,
                      bool touch_id) {
  Json body{{"method", kind == SecretKind::Pass ? "pass" : "pin"}, {"touchId", touch_id}};
  (void)post_json(client, token, "/api/desktop/lock", body);
}

}  // namespace zimo
